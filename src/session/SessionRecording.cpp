#include "session/SessionRecording.h"

#include <optional>
#include <utility>

#include "record/PathText.h"
#include "result/Catching.h"

namespace tamrin::session {

namespace {

// What the recording holds reaches the disk at least this often.
constexpr int kFlushPeriodMs = 1000;
constexpr std::string_view kSentEvent = "Sent ";

}  // namespace

SessionRecording::SessionRecording(device::ReceiveState& state) : state_(state) {
  flush_.setInterval(kFlushPeriodMs);
  // A coarse timer may fire early, before an idle second's record is whole: it would then
  // wait a second more.
  flush_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&flush_, &QTimer::timeout, [this] {
    RunCatching([this] { Flush(); }, [this](const char* what) { Failed(what); });
  });
}

SessionRecording::~SessionRecording() = default;

void SessionRecording::SetPlace(std::filesystem::path base, std::string subject) {
  base_ = std::move(base);
  subject_ = std::move(subject);
}

Result<> SessionRecording::Start() {
  if (recorder_) return {};
  if (base_.empty()) return Failure{std::string(kNoRecordBase)};
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base_, subject_);
  if (!started) {
    return Failure{"Cannot record below " + record::PathText(base_) + "\r" + started.Reason()};
  }
  recorder_ = std::move(started).Value();
  state_.Follow(true);
  flush_.start();
  return {};
}

Result<> SessionRecording::Stop() {
  if (!recorder_) return {};
  TakeArrivals();
  state_.Follow(false);
  flush_.stop();
  const std::filesystem::path folder = recorder_->Folder();
  const Result<> finished = recorder_->Finish();
  const std::optional<std::filesystem::path> removed = recorder_->Removed();
  recorder_.reset();
  if (removed) return Failure{"Recording stopped: " + record::PathText(*removed) + " was removed"};
  if (!finished) {
    return Failure{"Recording stopped: cannot write into " + record::PathText(folder) + "\r" +
                   finished.Reason()};
  }
  return {};
}

void SessionRecording::Received(std::string_view chunk) {
  if (!recorder_) return;
  recorder_->Received(chunk);
  state_.SetArrivalTime(recorder_->Now());
}

void SessionRecording::Sent(std::string_view bytes, bool command) {
  if (!recorder_) return;
  recorder_->Sent(bytes);
  if (!command) return;
  // "INIT\r" is "Sent INIT"; the start command, a lone CR, is "Sent ␍".
  const bool lone = bytes.size() == 1;
  Event(std::string(kSentEvent) + std::string(bytes.substr(0, lone ? 1 : bytes.size() - 1)));
}

void SessionRecording::Event(std::string_view text) {
  if (!recorder_) return;
  TakeArrivals();
  recorder_->Event(text);
}

void SessionRecording::TakeArrivals() {
  if (recorder_) recorder_->Take(state_.TakeArrivals());
}

void SessionRecording::Flush() {
  if (!recorder_) return;
  TakeArrivals();
  if (recorder_->Flush()) return;
  const Result<> stopped = Stop();
  if (!stopped) Failed(stopped.Reason());
}

void SessionRecording::Failed(const std::string& message) const {
  if (onFailed_) onFailed_(message);
}

}  // namespace tamrin::session
