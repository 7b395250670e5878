#pragma once

#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "result/Result.h"

// Saving what a view shows: the dialog that asks where, and files written whole or not at all.
namespace tamrin::widgets {

// Why a file could not be written, in Qt's words.
Failure FileFailure(const QSaveFile& file);
// Puts a file in place of the old one, or says why not.
Result<> Commit(QSaveFile& file);

// The filter a picture's save dialog offers: PNG, and SVG where this build draws it.
QString PictureFilter();
// The view as a saved or copied picture shows it: `picturing` is set while the view draws,
// so that it leaves out what only the mouse shows (a marker, a readout).
QImage PictureOf(QWidget& view, bool& picturing);
// The view's picture at path, drawn as PictureOf draws it: SVG when the name ends in .svg
// (where SvgPictures()), with title, PNG otherwise.
Result<> SavePicture(QWidget& view, bool& picturing, const QString& path, const QString& title);
// A text file made of pieces, taken from next() until it gives an empty one.
Result<> SaveText(const QString& path, const std::function<std::string()>& next);

// Asks where to save: in the folder it is told, through the dialog that a test may put in
// the file dialog's place; (title, proposed path, filter) to the chosen path, empty when the
// operator cancelled.
class SavePrompt {
 public:
  using Dialog = std::function<QString(const QString&, const QString&, const QString&)>;

  void SetDialog(Dialog dialog) { dialog_ = std::move(dialog); }
  // Asked each time: the window's recordings folder.
  void SetFolder(std::function<QString()> folder) { folder_ = std::move(folder); }
  QString Ask(QWidget* parent, const QString& title, const QString& name,
              const QString& filter) const;

 private:
  Dialog dialog_;
  std::function<QString()> folder_;
};

}  // namespace tamrin::widgets
