#include "session/SessionRecording.h"

#include <optional>
#include <string>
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
  if (writer_) return {};
  if (base_.empty()) return Failure{std::string(kNoRecordBase)};
  std::erase_if(abandoned_, [](const auto& writer) { return writer->Finished(); });
  Result<std::unique_ptr<record::Recorder>> started = record::Recorder::Start(base_, subject_);
  if (!started) {
    return Failure{"Cannot record below " + record::PathText(base_) + "\r" + started.Reason()};
  }
  writer_ = std::make_unique<record::RecordingWriter>(std::move(started).Value(), limits_);
  behind_ = std::chrono::seconds(0);
  state_.Follow(true);
  flush_.start();
  return {};
}

Result<> SessionRecording::Stop() {
  if (!writer_) return {};
  TakeArrivals();
  state_.Follow(false);
  flush_.stop();
  const std::filesystem::path folder = writer_->Folder();
  writer_->End(writer_->Now());
  // The operator asked for the files to be finished (Rec, the window closing), or the disk
  // failed and answers: this waits for the writer, as long as the disk takes.
  const Result<> finished = writer_->Wait();
  const std::optional<std::filesystem::path> removed = writer_->Poll().removed;
  writer_.reset();
  behind_ = std::chrono::seconds(0);
  if (removed) return Failure{"Recording stopped: " + record::PathText(*removed) + " was removed"};
  if (!finished) {
    return Failure{"Recording stopped: cannot write into " + record::PathText(folder) + "\r" +
                   finished.Reason()};
  }
  return {};
}

void SessionRecording::Abandon() {
  TakeArrivals();
  state_.Follow(false);
  flush_.stop();
  writer_->End(writer_->Now());
  abandoned_.push_back(std::move(writer_));
  behind_ = std::chrono::seconds(0);
}

void SessionRecording::Received(std::string_view chunk, std::chrono::steady_clock::time_point at) {
  if (!writer_) return;
  const std::uint64_t micros = writer_->MicrosAt(at);
  writer_->Received(chunk, micros);
  state_.SetArrivalTime(micros);
}

void SessionRecording::Sent(std::string_view bytes, bool command) {
  if (!writer_) return;
  writer_->Sent(bytes, writer_->Now());
  if (!command) return;
  // "INIT\r" is "Sent INIT"; the start command, a lone CR, is "Sent ␍".
  const bool lone = bytes.size() == 1;
  Event(std::string(kSentEvent) + std::string(bytes.substr(0, lone ? 1 : bytes.size() - 1)));
}

void SessionRecording::Event(std::string_view text) {
  if (!writer_) return;
  TakeArrivals();
  writer_->Event(text, writer_->Now());
}

void SessionRecording::TakeArrivals() {
  if (!writer_) return;
  device::ReceiveState::Arrivals arrivals = state_.TakeArrivals();
  if (arrivals.lines.empty() && arrivals.samples.empty() && arrivals.beats.empty()) return;
  writer_->Take(std::move(arrivals));
}

void SessionRecording::Flush() {
  if (!writer_) return;
  TakeArrivals();
  writer_->Flush(readUpTo_ ? writer_->MicrosAt(readUpTo_()) : writer_->Now());
  Watch();
}

void SessionRecording::Watch() {
  const record::RecordingWriter::Status status = writer_->Poll();
  if (status.failure) {
    const Result<> stopped = Stop();
    if (!stopped) Failed(stopped.Reason());
    return;
  }
  if (status.overrun) {
    const std::string folder = record::PathText(writer_->Folder());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(status.behind).count();
    Abandon();
    Failed("Recording stopped: the disk of " + folder + " fell " + std::to_string(seconds) +
           " s behind\rwhat waited to be written reached its bound; the files hold what the "
           "disk took");
    return;
  }
  const std::chrono::seconds behind =
      status.behind > limits_.tellBehind
          ? std::chrono::duration_cast<std::chrono::seconds>(status.behind)
          : std::chrono::seconds(0);
  if (behind == behind_) return;
  behind_ = behind;
  if (onBehind_) onBehind_(behind_);
}

void SessionRecording::Failed(const std::string& message) const {
  if (onFailed_) onFailed_(message);
}

}  // namespace tamrin::session
