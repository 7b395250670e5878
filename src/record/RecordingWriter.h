#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "device/ReceiveState.h"
#include "record/Recorder.h"
#include "result/Result.h"

namespace tamrin::record {

// A recording written on a thread of its own: the caller (the event thread) hands over what
// came, each with the time it stands for, and never waits for the disk; at each flush handed
// over the writer applies what came to its Recorder in order, then writes and syncs. What waits to
// be written is bounded: past the bound the writer takes no more of the line, only the operator's
// events, and says so; the owner then ends the recording.
class RecordingWriter {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    // Behind by more than this, the operator is told.
    std::chrono::milliseconds tellBehind{5'000};
    // Behind by more than this, or holding more than mostBytes, the recording must end.
    std::chrono::milliseconds mostBehind{120'000};
    std::size_t mostBytes = std::size_t{16} << 20;
  };

  // What the writer says of itself, for the event thread to act on.
  struct Status {
    // How long the oldest of what waits has waited: up to the second between flushes when
    // the disk keeps up.
    std::chrono::milliseconds behind{0};
    // The bound was reached: nothing more of the line is taken.
    bool overrun = false;
    // Why a write failed, and what was removed when that was why; the recording must end.
    std::optional<Failure> failure;
    std::optional<std::filesystem::path> removed;
  };

  RecordingWriter(std::unique_ptr<Recorder> recorder, Limits limits);
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;
  // Ends the recording, if not yet, and waits for the writer to finish the files.
  ~RecordingWriter();

  const std::filesystem::path& Folder() const { return folder_; }
  std::uint64_t Now() const { return recorder_->Now(); }
  std::uint64_t MicrosAt(Clock::time_point at) const { return recorder_->MicrosAt(at); }

  void Received(std::string_view chunk, std::uint64_t micros);
  void Sent(std::string_view bytes, std::uint64_t micros);
  // Taken even past the bound: the operator's events are never dropped.
  void Event(std::string_view text, std::uint64_t micros);
  void Take(device::ReceiveState::Arrivals arrivals);
  // Writes out and syncs what was handed over, the signal filled up to micros in a gap.
  void Flush(std::uint64_t micros);
  Status Poll() const;

  // The recording ends at micros: the writer finishes the files after all that waits. Does
  // not wait for it.
  void End(std::uint64_t micros);
  // Waits for the writer to finish the files; how the recording ended.
  Result<> Wait();
  // Whether the writer has finished the files (after End).
  bool Finished() const;

 private:
  struct Chunk {
    std::string bytes;
    std::uint64_t micros;
    bool sent;
  };
  struct Annotation {
    std::string text;
    std::uint64_t micros;
  };
  struct FlushAt {
    std::uint64_t micros;
  };
  using Job = std::variant<Chunk, Annotation, device::ReceiveState::Arrivals, FlushAt>;
  struct Handed {
    Job job;
    Clock::time_point at;
    std::size_t cost;  // what it holds of the bound
  };

  // Queues a job; false when past the bound and not forced.
  bool Hand(Job job, std::size_t bytes, bool force);
  void Run() noexcept;
  void Write();
  // Applies the jobs in order; the latest flush's time when one was among them.
  std::optional<std::uint64_t> Apply(std::deque<Handed>& batch);

  const Limits limits_;
  const std::unique_ptr<Recorder> recorder_;  // the writer thread's alone once it runs
  const std::filesystem::path folder_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Handed> queue_;
  int flushes_ = 0;        // flushes in the queue: the writer's reason to wake
  std::size_t bytes_ = 0;  // of the queue and the batch in hand
  std::optional<Clock::time_point> oldest_;
  bool overrun_ = false;
  std::optional<std::uint64_t> endAt_;
  bool finished_ = false;
  std::optional<Failure> failure_;
  std::optional<std::filesystem::path> removed_;
  Result<> outcome_;

  std::thread writer_;  // last: it starts once everything it uses is made
};

}  // namespace tamrin::record
