#pragma once

#include <QObject>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>

#include "result/Result.h"

namespace tamrin::widgets {

// "Report of a recording…": asks for a recording's folder, has its report written there on a
// worker thread, the window live meanwhile, and opens it with the system's program for web
// pages once written. What writes the report is handed in, as the widgets know no report; a
// test may put its own dialog and opener in place.
class RecordingReport {
 public:
  // The report written for a recording's folder: its path, or why there is none. Runs on the
  // worker thread: it must touch nothing of the window.
  using Writer = std::function<Result<std::string>(const std::string& folder)>;
  // (parent, title, the folder to begin in) to the folder chosen, empty when cancelled.
  using FolderDialog = std::function<QString(QWidget*, const QString&, const QString&)>;
  // Opens a file with the system's program for it: false when none would.
  using Opener = std::function<bool(const QString& path)>;
  // How a report ended, on the event thread: nothing to say when it opened, otherwise what
  // the operator is told.
  using Done = std::function<void(const Result<>& outcome)>;

  RecordingReport();
  RecordingReport(const RecordingReport&) = delete;
  RecordingReport& operator=(const RecordingReport&) = delete;
  // Waits for a report still being written: the worker uses what this holds.
  ~RecordingReport();

  void SetWriter(Writer writer) { writer_ = std::move(writer); }
  void SetDialog(FolderDialog dialog) { dialog_ = std::move(dialog); }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  // Asks for the folder, beginning in `folder`, and starts writing its report; `done` is
  // told how it ended, once it has, unless the operator cancelled. Refused, with what the
  // operator is told, while another report is being written.
  Result<> Start(QWidget* parent, const QString& folder, Done done);
  // The folder whose report is being written; empty when none is.
  const QString& Writing() const { return writing_; }

 private:
  // Back on the event thread with the worker's result: opens the page, tells `done`.
  void Finished(const Result<std::string>& report);

  Writer writer_;
  FolderDialog dialog_;
  Opener opener_;
  Done done_;
  QString writing_;
  // The worker's result comes back as a queued call to this, on the event thread; with it
  // gone, so is the call.
  QObject context_;
  std::thread worker_;
};

}  // namespace tamrin::widgets
