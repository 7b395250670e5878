#include "widgets/SaveFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "widgets/SvgPicture.h"

namespace tamrin::widgets {

Failure FileFailure(const QSaveFile& file) {
  return Failure{file.errorString().toStdString()};
}

Result<> Commit(QSaveFile& file) {
  if (!file.commit()) return FileFailure(file);
  return {};
}

QString PictureFilter() {
  return SvgPictures() ? QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)")
                       : QStringLiteral("PNG image (*.png)");
}

namespace {

// Sets a view's flag for as long as it lives.
class Picturing {
 public:
  explicit Picturing(bool& picturing) : picturing_(picturing) { picturing_ = true; }
  Picturing(const Picturing&) = delete;
  Picturing& operator=(const Picturing&) = delete;
  ~Picturing() { picturing_ = false; }

 private:
  bool& picturing_;
};

}  // namespace

QImage PictureOf(QWidget& view, bool& picturing) {
  const Picturing drawing(picturing);
  return view.grab().toImage();
}

Result<> SavePicture(QWidget& view, bool& picturing, const QString& path, const QString& title) {
  const Picturing drawing(picturing);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return FileFailure(file);
  const bool svg =
      QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
  if (svg && !SvgPictures()) {
    file.cancelWriting();
    return Failure{"this build saves pictures as PNG only"};
  }
  if (svg) {
    RenderSvg(view, file, title);
  } else if (!view.grab().toImage().save(&file, "PNG")) {
    file.cancelWriting();
    return Failure{"the picture could not be encoded"};
  }
  return Commit(file);
}

Result<> SaveText(const QString& path, const std::function<std::string()>& next) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return FileFailure(file);
  for (std::string piece = next(); !piece.empty(); piece = next()) {
    if (file.write(piece.data(), static_cast<qint64>(piece.size())) !=
        static_cast<qint64>(piece.size())) {
      Failure failure = FileFailure(file);
      file.cancelWriting();
      return failure;
    }
  }
  return Commit(file);
}

QString SavePrompt::Ask(QWidget* parent, const QString& title, const QString& name,
                        const QString& filter) const {
  const QString folder = folder_ ? folder_() : QString();
  const QString proposed = folder.isEmpty() ? name : QDir(folder).filePath(name);
  if (dialog_) return dialog_(title, proposed, filter);
  return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

}  // namespace tamrin::widgets
