#include "session/Session.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "device/Protocol.h"
#include "device/ReceiveDecoder.h"
#include "device/TestSignal.h"
#include "result/Catching.h"

namespace tamrin::session {

namespace {

constexpr std::string_view kOpenedStatus = "Open COM port: ";
constexpr std::string_view kClosedStatus = "COM port closed";
constexpr std::string_view kStartStatus = "Start transfer: ";
constexpr std::string_view kStopStatus = "Stop transfer: ";
constexpr std::chrono::seconds kReadTrustedFor{1};
constexpr std::string_view kDiskCaughtUpStatus = "Recording: the disk caught up";

constexpr std::string_view kPortOpenedEvent = "Port opened ";
// Rec pressed with the port already open: the recording names the port it is made on.
constexpr std::string_view kPortOpenEvent = "Port open ";
constexpr std::string_view kPortClosedEvent = "Port closed";
constexpr std::string_view kPortLostEvent = "Port lost";
// The trends' marks of a recording's start and end, named after the Rec button.
constexpr std::string_view kRecMark = "Rec";
constexpr std::string_view kRecStopMark = "Rec stop";

device::WallMillis WallMillisNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

Session::Session(serial::SerialHost host)
    : port_(std::move(host)), recording_(state_), wallClock_(WallMillisNow) {
  port_.ReceiveCallBack = [this](std::string_view chunk,
                                 std::chrono::steady_clock::time_point readAt) {
    Receive(chunk, readAt);
  };
  port_.OnDeviceLost = [this] { DeviceLost(); };
  port_.OnReadable = [this] { Tell(listener_.wantFrame); };
  port_.WinQSizeIn = device::kReceiveQueueSize;
  port_.Baud = device::kBaudRate;
  watch_.SetOnMayBeBack([this] {
    RunCatching([this] { PortMayBeBack(); }, [this](const char* what) { Fail(what); });
    Tell(listener_.wantFrame);
  });
  recording_.SetOnFailed([this](const std::string& message) {
    MarkTrend(kRecStopMark);
    Tell(listener_.linkChanged);
    Fail(message);
  });
  recording_.SetOnBehind([this](std::chrono::seconds behind) { DiskBehind(behind); });
  recording_.SetReadUpTo([this] { return ReadUpTo(); });
}

Session::~Session() = default;

std::vector<std::string> Session::ListPorts() {
  watch_.Stop();
  std::vector<std::string> ports;
  serial::EnumComPorts(&ports, port_.Host());
  return ports;
}

Result<> Session::Open(const std::string& port) {
  watch_.Stop();
  if (Connected()) return {};
  return OpenPort(port);
}

Result<> Session::OpenPort(const std::string& port) {
  port_.Port = port;
  if (Result<> opened = port_.Open(); !opened) return opened;
  // No byte of this connection continues a raw block of an earlier one.
  counters_.RawExpected = 0;
  counters_.RawReceived = 0;
  statusLog_.Append(kOpenedStatus);
  state_.receiveLog.Append({});
  recording_.Event(std::string(kPortOpenedEvent) + port);
  return {};
}

void Session::Close() {
  watch_.Stop();
  if (Connected()) ClosePort();
}

void Session::ClosePort() {
  statusLog_.Append(kClosedStatus);
  port_.Close();
  recording_.Event(kPortClosedEvent);
}

void Session::Start() {
  if (!Connected() || started_) return;
  statusLog_.Append(kStartStatus);
  counters_.RawExpected = 0;
  counters_.RawReceived = 0;
  SendBytes(device::kStartCommand, true);
  MarkTrend("Start");
  started_ = true;
}

void Session::Stop() {
  if (!started_) return;
  SendBytes(device::kStopCommand, true);
  statusLog_.Append(kStopStatus);
  MarkTrend("Stop");
  started_ = false;
}

void Session::Send(Command command) {
  const CommandText text = TextOf(command);
  // The sawtooth starts after D+, and stops before D-: no test block reaches the heart's input.
  if (command == Command::kTestInputOff) SetTestSignal(false);
  SendBytes(text.bytes, true);
  if (command == Command::kTestInputOn) SetTestSignal(true);
  MarkTrend(text.mark);
}

void Session::ClearShown() {
  device::ClearShownLines(state_);
  MarkTrend("Reset");
}

void Session::SendTestBlock() {
  if (!testSignalOn_) return;
  SendBytes(device::kRawBlockHeader, false);
  const device::TestBlock block = device::NextTestBlock(counters_.TestPhase);
  SendBytes(std::string_view(block.data(), block.size()), false);
}

Result<> Session::End() {
  if (started_) Stop();
  if (recording_.On() && Connected()) recording_.Event(kPortClosedEvent);
  if (recording_.On()) MarkTrend(kRecStopMark);
  Result<> stopped = recording_.Stop();
  watch_.Stop();
  port_.Close();
  return stopped;
}

void Session::Frame() {
  if (Connected()) {
    // Taken before the read, which drains the port: all that came before it is read.
    const std::chrono::steady_clock::time_point before = std::chrono::steady_clock::now();
    port_.ReadWaiting();
    readAt_ = before;
  }
  // The recording takes what arrived as the views do, once per frame.
  recording_.TakeArrivals();
}

void Session::Receive(std::string_view chunk) {
  Receive(chunk, std::chrono::steady_clock::now());
}

void Session::Receive(std::string_view chunk, std::chrono::steady_clock::time_point readAt) {
  recording_.Received(chunk, readAt);
  state_.trends.SetNow(wallClock_());
  device::DecodeChunk(chunk, state_);
  if (onDecoded_) onDecoded_(chunk);
  // Bytes came: the next frame reads again, so a stream is read once per frame.
  Tell(listener_.wantFrame);
}

void Session::SetRecordPlace(std::filesystem::path base, std::string subject) {
  recording_.SetPlace(std::move(base), std::move(subject));
}

Result<> Session::StartRecording() {
  const bool wasOn = recording_.On();
  if (Result<> started = recording_.Start(); !started) return started;
  if (wasOn) return {};
  if (Connected()) recording_.Event(std::string(kPortOpenEvent) + port_.Port);
  // The trends show where a recording's files begin and end, as they show the operator's acts.
  MarkTrend(kRecMark);
  return {};
}

Result<> Session::StopRecording() {
  if (recording_.On()) MarkTrend(kRecStopMark);
  return recording_.Stop();
}

std::chrono::steady_clock::time_point Session::ReadUpTo() const {
  const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
  if (!Connected()) return now;
  // While the line streams, the frames read it every 50 ms. A quiet port is read again only
  // when it wakes, so beyond a second the flush trusts the clock: a chip that stopped still
  // has its gap filled, and only a window held for over a second could fill a gap over
  // samples still waiting.
  return std::max(readAt_, now - kReadTrustedFor);
}

void Session::SetRecordingLimits(record::RecordingWriter::Limits limits) {
  recording_.SetLimits(limits);
}

void Session::DiskBehind(std::chrono::seconds behind) {
  // Said once as the disk falls behind and once as it catches up; the Rec button's tooltip
  // follows it every second between.
  const bool wasBehind = diskBehind_;
  diskBehind_ = behind.count() > 0;
  if (diskBehind_ && !wasBehind) {
    statusLog_.Append("Recording: the disk is " + std::to_string(behind.count()) + " s behind");
  } else if (!diskBehind_ && wasBehind) {
    statusLog_.Append(std::string(kDiskCaughtUpStatus));
  }
  Tell(listener_.linkChanged);
  Tell(listener_.wantFrame);
}

void Session::DeviceLost() {
  restartOnReturn_ = started_;
  started_ = false;
  // The device that took "D+" is gone; a new one has not asked for test blocks.
  SetTestSignal(false);
  if (Connected()) ClosePort();
  watch_.Start(port_.Port);
  recording_.Event(kPortLostEvent);
  Tell(listener_.linkChanged);
}

// Opens the port again as the operator's tick would, once its device is back; an open that
// fails is tried again later, with nothing to read for the operator, who did not ask for it.
void Session::PortMayBeBack() {
  const std::string chosen = listener_.chosenPort ? listener_.chosenPort() : watch_.Path();
  if (chosen != watch_.Path() || Connected()) {
    watch_.Stop();  // the operator chose another port meanwhile
    return;
  }
  if (!OpenPort(watch_.Path())) return;
  watch_.Stop();
  if (restartOnReturn_) Start();
  Tell(listener_.linkChanged);
}

void Session::SetTestSignal(bool on) {
  testSignalOn_ = on;
  state_.SetTestInput(on);
}

void Session::SendBytes(std::string_view bytes, bool command) {
  port_.Send(bytes);
  if (Connected()) recording_.Sent(bytes, command);
}

void Session::MarkTrend(std::string_view name) {
  state_.trends.SetNow(wallClock_());
  state_.trends.Mark(name);
}

void Session::Tell(const std::function<void()>& notice) const {
  if (notice) notice();
}

void Session::Fail(const std::string& message) const {
  if (listener_.failed) listener_.failed(message);
}

}  // namespace tamrin::session
