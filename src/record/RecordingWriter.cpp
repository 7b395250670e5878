#include "record/RecordingWriter.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <utility>

namespace tamrin::record {

namespace {

// The jobs besides the bytes they carry: what one costs the queue at least.
constexpr std::size_t kJobBytes = 64;

}  // namespace

RecordingWriter::RecordingWriter(std::unique_ptr<Recorder> recorder, Limits limits)
    : limits_(limits),
      recorder_(std::move(recorder)),
      folder_(recorder_->Folder()),
      writer_([this] { Run(); }) {}

RecordingWriter::~RecordingWriter() {
  End(recorder_->Now());
  static_cast<void>(Wait());
}

void RecordingWriter::Received(std::string_view chunk, std::uint64_t micros) {
  Hand(Chunk{std::string(chunk), micros, false}, chunk.size(), false);
}

void RecordingWriter::Sent(std::string_view bytes, std::uint64_t micros) {
  Hand(Chunk{std::string(bytes), micros, true}, bytes.size(), false);
}

void RecordingWriter::Event(std::string_view text, std::uint64_t micros) {
  Hand(Annotation{std::string(text), micros}, text.size(), true);
}

void RecordingWriter::Take(device::ReceiveState::Arrivals arrivals) {
  std::size_t bytes = arrivals.samples.size() + arrivals.beats.size() * sizeof(arrivals.beats[0]);
  for (const device::ReceiveState::ArrivedLine& line : arrivals.lines)
    bytes += line.line.size() + sizeof line;
  Hand(std::move(arrivals), bytes, false);
}

void RecordingWriter::Flush(std::uint64_t micros) {
  // A flush carries nothing, and several waiting make one: never refused.
  Hand(FlushAt{micros}, 0, true);
}

bool RecordingWriter::Hand(Job job, std::size_t bytes, bool force) {
  const Clock::time_point now = Clock::now();
  const bool wakes = std::holds_alternative<FlushAt>(job);
  {
    const std::lock_guard lock(mutex_);
    if (endAt_ || finished_) return false;
    const std::size_t cost = bytes + kJobBytes;
    const bool late = oldest_ && now - *oldest_ > limits_.mostBehind;
    if (!force && (overrun_ || late || bytes_ + cost > limits_.mostBytes)) {
      overrun_ = true;
      return false;
    }
    bytes_ += cost;
    if (!oldest_) oldest_ = now;
    queue_.push_back({std::move(job), now, cost});
    if (wakes) ++flushes_;
  }
  // The writer wakes for a flush only: what comes between waits for it in memory, as it
  // would in the recorder, and the event thread costs no wake-up of another thread per
  // chunk.
  if (wakes) wake_.notify_one();
  return true;
}

RecordingWriter::Status RecordingWriter::Poll() const {
  const Clock::time_point now = Clock::now();
  const std::lock_guard lock(mutex_);
  Status status;
  if (oldest_) {
    status.behind = std::chrono::duration_cast<std::chrono::milliseconds>(now - *oldest_);
  }
  status.overrun = overrun_ || status.behind > limits_.mostBehind;
  status.failure = failure_;
  status.removed = removed_;
  return status;
}

void RecordingWriter::End(std::uint64_t micros) {
  {
    const std::lock_guard lock(mutex_);
    if (endAt_) return;
    endAt_ = micros;
  }
  wake_.notify_one();
}

Result<> RecordingWriter::Wait() {
  if (writer_.joinable()) writer_.join();
  const std::lock_guard lock(mutex_);
  return outcome_;
}

bool RecordingWriter::Finished() const {
  const std::lock_guard lock(mutex_);
  return finished_;
}

void RecordingWriter::Run() noexcept {
  try {
    Write();
  } catch (const std::exception& error) {
    // Nothing crosses the thread's end: the event thread reads the failure at its next poll.
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = Failure{error.what()};
    outcome_ = *failure_;
    finished_ = true;
  }
}

void RecordingWriter::Write() {
  for (;;) {
    std::deque<Handed> batch;
    std::optional<std::uint64_t> endAt;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return flushes_ > 0 || endAt_; });
      flushes_ = 0;
      batch.swap(queue_);
      if (batch.empty()) endAt = endAt_;
    }
    if (endAt) {
      Result<> finished = recorder_->Finish(*endAt);
      const std::lock_guard lock(mutex_);
      if (!removed_) removed_ = recorder_->Removed();
      outcome_ = std::move(finished);
      oldest_.reset();
      finished_ = true;
      return;
    }
    const std::optional<std::uint64_t> flushAt = Apply(batch);
    Result<> flushed;
    if (flushAt) flushed = recorder_->Flush(*flushAt);
    std::size_t done = 0;
    for (const Handed& handed : batch)
      done += handed.cost;
    const std::lock_guard lock(mutex_);
    bytes_ -= done;
    // What still waits has waited since it was handed over.
    oldest_.reset();
    if (!queue_.empty()) oldest_ = queue_.front().at;
    if (!flushed && !failure_) {
      failure_ = std::move(flushed).TakeFailure();
      removed_ = recorder_->Removed();
    }
  }
}

std::optional<std::uint64_t> RecordingWriter::Apply(std::deque<Handed>& batch) {
  std::optional<std::uint64_t> flushAt;
  Recorder& recorder = *recorder_;
  for (Handed& handed : batch) {
    std::visit(
        [&](auto& job) {
          using T = std::decay_t<decltype(job)>;
          if constexpr (std::is_same_v<T, Chunk>) {
            job.sent ? recorder.Sent(job.bytes, job.micros)
                     : recorder.Received(job.bytes, job.micros);
          } else if constexpr (std::is_same_v<T, Annotation>) {
            recorder.Event(job.text, job.micros);
          } else if constexpr (std::is_same_v<T, FlushAt>) {
            flushAt = std::max(flushAt.value_or(0), job.micros);
          } else {
            recorder.Take(job);
          }
        },
        handed.job);
  }
  return flushAt;
}

}  // namespace tamrin::record
