#include "widgets/RecordingReport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QUrl>

namespace tamrin::widgets {

namespace {

// The wait cursor while the report is written: a long recording takes a moment.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

RecordingReport::RecordingReport()
    : dialog_([](QWidget* parent, const QString& title, const QString& folder) {
        return QFileDialog::getExistingDirectory(parent, title, folder);
      }),
      opener_([](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {}

Result<> RecordingReport::Run(QWidget* parent, const QString& folder) const {
  if (!writer_) return {};
  const QString chosen = dialog_(parent, QStringLiteral("Report of a recording"), folder);
  if (chosen.isEmpty()) return {};
  const std::string shown = QDir::toNativeSeparators(chosen).toStdString();
  Result<std::string> report = [&] {
    const WaitCursor waiting;
    return writer_(chosen.toStdString());
  }();
  if (!report) return Failure{"Cannot write the report of " + shown + "\r" + report.Reason()};
  const QString path = QString::fromStdString(*report);
  if (!opener_(path)) {
    return Failure{"The report is written to " + QDir::toNativeSeparators(path).toStdString() +
                   "\rbut no program would open it"};
  }
  return {};
}

}  // namespace tamrin::widgets
