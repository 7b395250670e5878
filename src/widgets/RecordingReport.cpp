#include "widgets/RecordingReport.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMetaObject>
#include <QUrl>
#include <exception>
#include <utility>

namespace tamrin::widgets {

namespace {

// The writer, with whatever it raises as its failure: nothing crosses the worker's end.
Result<std::string> WriteOn(const RecordingReport::Writer& writer,
                            const std::string& folder) noexcept {
  try {
    return writer(folder);
  } catch (const std::exception& error) {
    return Failure{error.what()};
  } catch (...) {
    return Failure{"Unknown error"};
  }
}

}  // namespace

RecordingReport::RecordingReport()
    : dialog_([](QWidget* parent, const QString& title, const QString& folder) {
        return QFileDialog::getExistingDirectory(parent, title, folder);
      }),
      opener_([](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
      }) {}

RecordingReport::~RecordingReport() {
  if (worker_.joinable()) worker_.join();
}

Result<> RecordingReport::Start(QWidget* parent, const QString& folder, Done done) {
  if (!writer_) return {};
  if (!writing_.isEmpty()) {
    return Failure{"The report of " + QDir::toNativeSeparators(writing_).toStdString() +
                   " is being written\rask again once it opens"};
  }
  const QString chosen = dialog_(parent, QStringLiteral("Report of a recording"), folder);
  if (chosen.isEmpty()) return {};
  if (worker_.joinable()) worker_.join();  // ended already: its result came back
  writing_ = chosen;
  done_ = std::move(done);
  worker_ = std::thread([this, writer = writer_, path = chosen.toStdString()] {
    Result<std::string> report = WriteOn(writer, path);
    QMetaObject::invokeMethod(
        &context_, [this, report = std::move(report)] { Finished(report); }, Qt::QueuedConnection);
  });
  return {};
}

void RecordingReport::Finished(const Result<std::string>& report) {
  if (worker_.joinable()) worker_.join();
  const std::string shown = QDir::toNativeSeparators(writing_).toStdString();
  writing_.clear();
  const Done done = std::exchange(done_, {});
  // Runs in a queued call of Qt's event loop: what the opener raises is the outcome too.
  const Result<> outcome = [&]() noexcept -> Result<> {
    if (!report) return Failure{"Cannot write the report of " + shown + "\r" + report.Reason()};
    try {
      const QString path = QString::fromStdString(*report);
      if (!opener_(path)) {
        return Failure{"The report is written to " + QDir::toNativeSeparators(path).toStdString() +
                       "\rbut no program would open it"};
      }
    } catch (const std::exception& error) {
      return Failure{error.what()};
    }
    return {};
  }();
  if (done) done(outcome);
}

}  // namespace tamrin::widgets
