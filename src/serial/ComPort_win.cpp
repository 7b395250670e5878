#include <windows.h>

#include <QWinEventNotifier>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "serial/ComPort.h"
#include "serial/CommState_win.h"
#include "win32/Text.h"
#include "win32/UniqueHandle.h"

namespace tamrin::serial {

namespace {

// Long enough for the bytes still queued at a close, such as the stop command at shut-down,
// to leave at the line rate; short enough that a device that takes nothing cannot hold the
// window.
constexpr DWORD kLastWriteMs = 500;

// One overlapped operation: its block and the event that tells its end.
struct Overlapped {
  OVERLAPPED block{};
  win32::UniqueHandle done;

  bool Make() {
    done.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    block = {};
    block.hEvent = done.Get();
    return done.Valid();
  }
};

}  // namespace

class TComPort::Line {
 public:
  win32::UniqueHandle device;
  Overlapped read;
  Overlapped write;
  std::unique_ptr<QWinEventNotifier> readDone;
  std::unique_ptr<QWinEventNotifier> writeDone;
  std::vector<char> buffer;
  std::size_t queueSize = 0;  // the driver's receive queue, the most one read asks for
  bool reading = false;
  std::string sending;  // the bytes of the write under way
  std::string queued;   // bytes sent meanwhile, in order

  // Lets go of the device a failed open took, and says why it failed: the system's last error.
  Failure Refuse();
  // One byte is asked for, so that the read ends with the first byte that comes; the rest
  // that waits by then is read at once after it.
  bool StartRead();
  // Bytes of the read that has ended, with all that waited behind its byte (up to
  // kMostReadPerTurn); false when the
  // device is gone. *count stays 0 while the read is still under way.
  bool FinishRead(std::size_t* count);
  void StartWrite();
  void WriteEnded();
  // Lets the write under way and what is queued go, for at most a moment each.
  void LastWrites();
  void CancelRead();
};

std::unique_ptr<TComPort::Line, TComPort::LineEnd> TComPort::NewLine() {
  return std::unique_ptr<Line, LineEnd>(new Line);
}

void TComPort::LineEnd::operator()(Line* line) const {
  delete line;
}

Result<> TComPort::OpenLine() {
  Line& line = *line_;
  // Exclusive, only an existing device, and overlapped, so that nothing waits on the window's
  // thread.
  line.device.Reset(::CreateFileW(win32::Wide(Port).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
  if (!line.device.Valid()) return line.Refuse();
  // A COM name whose device has gone may still open, as a handle that refuses everything.
  DCB current{};
  current.DCBlength = sizeof current;
  if (!::GetCommState(line.device.Get(), &current)) return line.Refuse();
  // Settings the device cannot take are not errors: once it opened, the open succeeds.
  DCB wanted = LineDcb(current, Settings());
  ::SetCommState(line.device.Get(), &wanted);
  ::SetupComm(line.device.Get(), static_cast<DWORD>(WinQSizeIn), static_cast<DWORD>(WinQSizeOut));
  COMMTIMEOUTS timeouts = LineTimeouts();
  ::SetCommTimeouts(line.device.Get(), &timeouts);
  // The control block already holds them off; a device without modem lines refuses these.
  ::EscapeCommFunction(line.device.Get(), CLRDTR);
  ::EscapeCommFunction(line.device.Get(), CLRRTS);
  ::PurgeComm(line.device.Get(), PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  if (!line.read.Make() || !line.write.Make()) return line.Refuse();
  line.sending.clear();
  line.queued.clear();
  line.queueSize = WinQSizeIn;
  line.buffer.resize(std::max<std::size_t>(WinQSizeIn, 1));
  if (!line.StartRead()) return line.Refuse();
  line.readDone = std::make_unique<QWinEventNotifier>(line.read.done.Get());
  QObject::connect(line.readDone.get(), &QWinEventNotifier::activated, [this] {
    // Told once: until a read finds the port empty, the owner's frames do the reading.
    line_->readDone->setEnabled(false);
    if (Woken()) line_->readDone->setEnabled(true);
  });
  line.writeDone = std::make_unique<QWinEventNotifier>(line.write.done.Get());
  line.writeDone->setEnabled(false);
  QObject::connect(line.writeDone.get(), &QWinEventNotifier::activated, [this] {
    if (connected_) line_->WriteEnded();
  });
  return {};
}

Failure TComPort::Line::Refuse() {
  Failure failure{win32::ErrorText(::GetLastError())};
  device.Reset();
  return failure;
}

bool TComPort::Line::StartRead() {
  reading = ::ReadFile(device.Get(), buffer.data(), 1, nullptr, &read.block) ||
            ::GetLastError() == ERROR_IO_PENDING;
  return reading;
}

bool TComPort::Line::FinishRead(std::size_t* count) {
  *count = 0;
  DWORD got = 0;
  if (!::GetOverlappedResult(device.Get(), &read.block, &got, FALSE)) {
    if (::GetLastError() == ERROR_IO_INCOMPLETE) return true;
    reading = false;  // 995, 109, 22, 1167...: the device went away under the read
    return false;
  }
  reading = false;
  *count = got;
  if (got == 0) return true;
  // What waited behind the first byte, and what came meanwhile, until the driver holds no
  // more or a turn's worth came: after a stall the backlog goes in one turn.
  const std::size_t step = std::max<std::size_t>(queueSize, 1);
  while (*count < kMostReadPerTurn) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(device.Get(), &errors, &status)) return true;
    const DWORD rest = std::min<DWORD>(status.cbInQue, static_cast<DWORD>(step));
    if (rest == 0) return true;
    if (buffer.size() < *count + rest) buffer.resize(*count + rest);
    // The bytes are in the driver's queue already: this read ends at once.
    DWORD more = 0;
    const bool done =
        ::ReadFile(device.Get(), buffer.data() + *count, rest, nullptr, &read.block) ||
        ::GetLastError() == ERROR_IO_PENDING;
    if (!done || !::GetOverlappedResult(device.Get(), &read.block, &more, TRUE)) return false;
    if (more == 0) return true;
    *count += more;
  }
  return true;
}

void TComPort::Line::CancelRead() {
  if (!reading) return;
  DWORD ignored = 0;
  ::CancelIoEx(device.Get(), &read.block);
  ::GetOverlappedResult(device.Get(), &read.block, &ignored, TRUE);
  reading = false;
}

void TComPort::Line::StartWrite() {
  const bool started = ::WriteFile(device.Get(), sending.data(), static_cast<DWORD>(sending.size()),
                                   nullptr, &write.block) ||
                       ::GetLastError() == ERROR_IO_PENDING;
  // A device that refuses writes is going away, which the read side reports.
  if (!started) sending.clear();
}

void TComPort::Line::WriteEnded() {
  DWORD written = 0;
  if (!::GetOverlappedResult(device.Get(), &write.block, &written, FALSE)) {
    if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
    written = static_cast<DWORD>(sending.size());  // refused: dropped, as the read side tells
  }
  sending.erase(0, std::min<std::size_t>(written, sending.size()));
  if (sending.empty()) sending = std::exchange(queued, {});
  if (!sending.empty()) StartWrite();
  writeDone->setEnabled(!sending.empty());
}

void TComPort::Line::LastWrites() {
  for (int round = 0; round < 2 && !sending.empty(); ++round) {
    DWORD written = 0;
    if (!::GetOverlappedResult(device.Get(), &write.block, &written, FALSE) &&
        ::GetLastError() == ERROR_IO_INCOMPLETE) {
      if (::WaitForSingleObject(write.done.Get(), kLastWriteMs) != WAIT_OBJECT_0) break;
    }
    sending = std::exchange(queued, {});
    if (!sending.empty()) StartWrite();
  }
  DWORD ignored = 0;
  if (!sending.empty()) {
    ::CancelIoEx(device.Get(), &write.block);
    ::GetOverlappedResult(device.Get(), &write.block, &ignored, TRUE);
  }
  sending.clear();
  queued.clear();
}

void TComPort::Close() {
  Line& line = *line_;
  if (!line.device.Valid()) return;
  connected_ = false;
  // Notifiers are only switched off here: Close may run inside one of their own signals.
  if (line.readDone) line.readDone->setEnabled(false);
  if (line.writeDone) line.writeDone->setEnabled(false);
  line.CancelRead();
  line.LastWrites();
  line.device.Reset();
}

void TComPort::Send(std::string_view data) {
  if (!connected_ || data.empty()) return;
  Line& line = *line_;
  if (!line.sending.empty()) {
    line.queued.append(data);
    return;
  }
  line.sending.assign(data);
  line.StartWrite();
  line.writeDone->setEnabled(!line.sending.empty());
}

bool TComPort::ReadWaiting() {
  if (!connected_) return false;
  Line& line = *line_;
  std::size_t count = 0;
  const bool alive = line.FinishRead(&count);
  // The chunk's time is the moment it left the system, whatever the window does next.
  if (count > 0) Deliver(std::string_view(line.buffer.data(), count), Clock::now());
  if (!connected_) return count > 0;
  if (!alive || (!line.reading && !line.StartRead())) {
    DeviceLost();
    return count > 0;
  }
  // While bytes keep coming the owner's frames drive the reads; once the line is quiet the
  // notifier watches again.
  line.readDone->setEnabled(count == 0);
  return count > 0;
}

}  // namespace tamrin::serial
