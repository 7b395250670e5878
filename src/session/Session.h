#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/LineList.h"
#include "device/LinkCounters.h"
#include "device/ReceiveState.h"
#include "result/Result.h"
#include "serial/ComPort.h"
#include "serial/PortListing.h"
#include "serial/PortWatch.h"
#include "session/Commands.h"
#include "session/SessionRecording.h"

namespace tamrin::session {

// One operator's session with the chip, below any window: the port's life (opened, lost,
// watched, back, the transfer started again), the transfer and the test signal, what the chip
// sent and the link's counters, the status log, and the recording with its flushes. Every
// call is the operator's act or the event thread's turn; what changed shows in what it
// exposes, and a failure the operator must read is the act's Result or, for what happens on
// its own (a lost port, a failed flush), the listener's.
class Session final {
 public:
  // What the session tells its window, on the event thread.
  struct Listener {
    // Bytes wait at the port, or something changed: a frame soon.
    std::function<void()> wantFrame;
    // The port, the transfer, the test signal or the recording changed on its own.
    std::function<void()> linkChanged;
    // What went wrong on its own, for the operator to read.
    std::function<void(const std::string& message)> failed;
    // The port the operator has chosen now: a lost port comes back only while still chosen.
    std::function<std::string()> chosenPort;
  };

  explicit Session(serial::SerialHost host = serial::SerialHost::System());
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  void SetListener(Listener listener) { listener_ = std::move(listener); }
  // The wall clock the trends' times are read from: the system's, unless a test plays it.
  void SetWallClock(std::function<device::WallMillis()> clock) { wallClock_ = std::move(clock); }
  // Runs after each chunk from the port is decoded, for whoever counts what came.
  void SetOnDecoded(std::function<void(std::string_view chunk)> handler) {
    onDecoded_ = std::move(handler);
  }

  // The ports that can be opened now; a watch for a lost port ends, as the operator chose anew.
  std::vector<std::string> ListPorts();
  // Opens the port: "TCOMPORT : cannot open " + port + CR + the reason when it cannot.
  // Nothing happens when a port is open already.
  Result<> Open(const std::string& port);
  // Closes the open port; nothing happens when none is.
  void Close();
  // Starts the chip's transfer, or stops it; only while the port is open.
  void Start();
  void Stop();
  // A command to the chip, with its mark among the trends; DI and AI switch the test signal.
  void Send(Command command);
  // Reset: empties the receive log and both report panes; the stream goes on.
  void ClearShown();
  // The test signal's next block, when it is on: the block header and 32 samples.
  void SendTestBlock();
  // The port closes with the window: a recording keeps that as it would a closed port, then
  // ends; its failure, if any.
  Result<> End();

  // The display's turn: reads all that waits at the port, decodes it, and hands the recording
  // what arrived.
  void Frame();
  // A chunk as the port delivers it, read at readAt (now without it).
  void Receive(std::string_view chunk);
  void Receive(std::string_view chunk, std::chrono::steady_clock::time_point readAt);

  // Recording into a new folder below the base; its failure is the error to show.
  void SetRecordPlace(std::filesystem::path base, std::string subject);
  Result<> StartRecording();
  Result<> StopRecording();
  const SessionRecording& Recording() const { return recording_; }
  // How far behind the disk may fall before a recording is stopped; for the next recording.
  void SetRecordingLimits(record::RecordingWriter::Limits limits);

  bool Connected() const { return port_.Connected(); }
  // The port last opened, or tried: the one a lost device is watched for.
  const std::string& OpenedPort() const { return port_.Port; }
  bool Started() const { return started_; }
  bool TestSignalOn() const { return testSignalOn_; }
  bool WatchingLostPort() const { return watch_.Watching(); }

  device::ReceiveState& Received() { return state_; }
  const device::ReceiveState& Received() const { return state_; }
  const device::LinkCounters& Counters() const { return counters_; }
  device::LineList& StatusLog() { return statusLog_; }

 private:
  Result<> OpenPort(const std::string& port);
  void ClosePort();
  void DeviceLost();
  void PortMayBeBack();
  void DiskBehind(std::chrono::seconds behind);
  // The moment up to which all the port held has been read, for the recording's flush.
  std::chrono::steady_clock::time_point ReadUpTo() const;
  void SetTestSignal(bool on);
  // Sends to the chip; a recording keeps the bytes, and a command as an event too.
  void SendBytes(std::string_view bytes, bool command);
  void MarkTrend(std::string_view name);
  void Tell(const std::function<void()>& notice) const;
  void Fail(const std::string& message) const;

  device::LinkCounters counters_;
  device::ReceiveState state_{counters_};
  device::LineList statusLog_;
  serial::TComPort port_;
  serial::PortWatch watch_;
  SessionRecording recording_;
  Listener listener_;
  std::function<void(std::string_view)> onDecoded_;
  std::function<device::WallMillis()> wallClock_;
  bool started_ = false;
  bool testSignalOn_ = false;
  // A transfer ran when the watched port's device went away; its return starts it again.
  bool restartOnReturn_ = false;
  bool diskBehind_ = false;
  std::chrono::steady_clock::time_point
      readAt_;  // when the last frame's read began  // the status log said the disk is behind
};

}  // namespace tamrin::session
