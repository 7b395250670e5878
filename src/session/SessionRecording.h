#pragma once

#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "device/ReceiveState.h"
#include "record/Recorder.h"
#include "result/Result.h"

namespace tamrin::session {

// Why a recording cannot start when no default folder could be had (no home folder).
inline constexpr std::string_view kNoRecordBase =
    "There is no default folder for recordings without a home folder: name one with "
    "--record DIR";

// The recording of a session: started into a new folder below its base, handed what the
// chip sent and what was sent to it, and written out once a second while it runs. A failed
// write ends it, and the listener is told why.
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

  bool On() const { return recorder_ != nullptr; }
  // The folder being recorded into; only while On().
  const std::filesystem::path& Folder() const { return recorder_->Folder(); }

  Result<> Start();
  // Finishes the files; fails when the last write did, or a file or the folder was removed.
  Result<> Stop();

  // A chunk as the port delivered it: kept byte-exact, and its time given to what it completes.
  void Received(std::string_view chunk);
  // Bytes sent to the chip; a command is an event of its own too.
  void Sent(std::string_view bytes, bool command);
  // A port event, after what was decoded before it, in its place in the signal.
  void Event(std::string_view text);
  // What the decoder completed since the last time.
  void TakeArrivals();

 private:
  void Flush();
  void Failed(const std::string& message) const;

  device::ReceiveState& state_;
  std::filesystem::path base_;
  std::string subject_;
  std::unique_ptr<record::Recorder> recorder_;
  QTimer flush_;
  std::function<void(const std::string&)> onFailed_;
};

}  // namespace tamrin::session
