#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "result/Result.h"

namespace tamrin::widgets {

// "Report of a recording…": asks for a recording's folder, has its report written there and
// opens it with the system's program for web pages. What writes the report is handed in, as
// the widgets know no report; a test may put its own dialog and opener in place.
class RecordingReport {
 public:
  // The report written for a recording's folder: its path, or why there is none.
  using Writer = std::function<Result<std::string>(const std::string& folder)>;
  // (parent, title, the folder to begin in) to the folder chosen, empty when cancelled.
  using FolderDialog = std::function<QString(QWidget*, const QString&, const QString&)>;
  // Opens a file with the system's program for it: false when none would.
  using Opener = std::function<bool(const QString& path)>;

  RecordingReport();

  void SetWriter(Writer writer) { writer_ = std::move(writer); }
  void SetDialog(FolderDialog dialog) { dialog_ = std::move(dialog); }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // Asks for the folder, beginning in `folder`, writes its report and opens it. Nothing to
  // say when that worked or the operator cancelled; otherwise what the operator is told.
  Result<> Run(QWidget* parent, const QString& folder) const;

 private:
  Writer writer_;
  FolderDialog dialog_;
  Opener opener_;
};

}  // namespace tamrin::widgets
