#pragma once

#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/ReceiveState.h"
#include "record/RecordingWriter.h"
#include "result/Result.h"

namespace tamrin::session {

// Why a recording cannot start when no default folder could be had (no home folder).
inline constexpr std::string_view kNoRecordBase =
    "There is no default folder for recordings without a home folder: name one with "
    "--record DIR";

// The recording of a session: started into a new folder below its base, handed what the
// chip sent and what was sent to it, and written out once a second while it runs, by its
// writer thread: the event thread never waits for the disk while recording. A failed write,
// or a disk so far behind that the bound is reached, ends it, and the listener is told why;
// a disk behind by seconds is told as it goes.
class SessionRecording final {
 public:
  explicit SessionRecording(device::ReceiveState& state);
  SessionRecording(const SessionRecording&) = delete;
  SessionRecording& operator=(const SessionRecording&) = delete;
  ~SessionRecording();

  // Where new recordings go (none without a base), and the patient code for signal.edf.
  void SetPlace(std::filesystem::path base, std::string subject);
  const std::filesystem::path& Base() const { return base_; }
  void SetOnFailed(std::function<void(const std::string& message)> handler) {
    onFailed_ = std::move(handler);
  }
  // The disk fell behind by more than the limit's few seconds, or caught up again (zero).
  void SetOnBehind(std::function<void(std::chrono::seconds behind)> handler) {
    onBehind_ = std::move(handler);
  }
  // How far behind the disk may fall; for recordings started from now on.
  void SetLimits(record::RecordingWriter::Limits limits) { limits_ = limits; }
  // The moment up to which everything the port held has been read: a flush fills a gap
  // only up to then, never over samples that only wait to be read. Now without it.
  void SetReadUpTo(std::function<std::chrono::steady_clock::time_point()> readUpTo) {
    readUpTo_ = std::move(readUpTo);
  }

  bool On() const { return writer_ != nullptr; }
  // The folder being recorded into; only while On().
  const std::filesystem::path& Folder() const { return writer_->Folder(); }
  // How far behind the disk was at the last flush, when more than the few seconds told.
  std::chrono::seconds Behind() const { return behind_; }

  Result<> Start();
  // Finishes the files, waiting for the writer; fails when the last write did, or a file or
  // the folder was removed.
  Result<> Stop();

  // A chunk as the port delivered it, read at `at`: kept byte-exact, and its time given to
  // what it completes.
  void Received(std::string_view chunk, std::chrono::steady_clock::time_point at);
  // Bytes sent to the chip; a command is an event of its own too.
  void Sent(std::string_view bytes, bool command);
  // A port event, after what was decoded before it, in its place in the signal.
  void Event(std::string_view text);
  // What the decoder completed since the last time.
  void TakeArrivals();

 private:
  void Flush();
  // Acts on what the writer says: tells how far behind it is, ends the recording when it
  // failed or reached its bound.
  void Watch();
  // Ends the recording without waiting for a disk that stopped answering: the writer
  // finishes the files when the disk lets it, and is let go of then or with the session.
  void Abandon();
  void Failed(const std::string& message) const;

  device::ReceiveState& state_;
  std::filesystem::path base_;
  std::string subject_;
  record::RecordingWriter::Limits limits_;
  std::unique_ptr<record::RecordingWriter> writer_;
  // Writers of recordings ended while their disk did not answer, still finishing.
  std::vector<std::unique_ptr<record::RecordingWriter>> abandoned_;
  std::chrono::seconds behind_{0};
  QTimer flush_;
  std::function<void(const std::string&)> onFailed_;
  std::function<void(std::chrono::seconds)> onBehind_;
  std::function<std::chrono::steady_clock::time_point()> readUpTo_;
};

}  // namespace tamrin::session
