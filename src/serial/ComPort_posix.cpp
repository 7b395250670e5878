#include "serial/ComPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "posix/UniqueFd.h"
#include "serial/PortLock.h"
#include "serial/Terminal.h"

namespace tamrin::serial {

namespace {

speed_t SpeedFor(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

tcflag_t CharacterSize(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

bool Retry(int error) {
  return error == EINTR;
}
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// What a terminal's line discipline hands out in one read at most (its buffer, less one).
constexpr std::size_t kTerminalReadBytes = 4095;
// How long the kernel may take to move what it holds behind a full read up to the reader.
constexpr int kRefillWaitMs = 5;

bool MoreComes(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, kRefillWaitMs) > 0 && (watched.revents & POLLIN) != 0;
}
}  // namespace

class TComPort::Line {
 public:
  posix::UniqueFd fd;
  PortLockFile lockFile;
  std::unique_ptr<QSocketNotifier> readNotifier;
  std::unique_ptr<QSocketNotifier> writeNotifier;
  std::vector<char> buffer;
  std::string pending;
  std::size_t pendingOffset = 0;

  // Lets go of what a failed open took, and says why it failed.
  Failure Refuse(std::string reason);
  void ApplySettings(const LineSettings& wanted) const;
  // Writes what the driver takes now; the rest waits for the write notifier.
  void WritePending();
};

std::unique_ptr<TComPort::Line, TComPort::LineEnd> TComPort::NewLine() {
  return std::unique_ptr<Line, LineEnd>(new Line);
}

void TComPort::LineEnd::operator()(Line* line) const {
  delete line;
}

Result<> TComPort::OpenLine() {
  Line& line = *line_;
  Result<posix::UniqueFd> opened = OpenTerminal(Port);
  if (!opened) return line.Refuse(opened.Reason());
  line.fd = std::move(opened).Value();
  const Result<TerminalLock> locked = LockTerminal(line.fd.Get());
  if (!locked) return line.Refuse(locked.Reason());
  if (*locked == TerminalLock::Busy) return line.Refuse(BusyReason());
  if (const Result<> taken = line.lockFile.Take(host_.lockDir, Port, line.fd.Get()); !taken) {
    return line.Refuse(taken.Reason());
  }
  ::ioctl(line.fd.Get(), TIOCEXCL);
  // The chip sees DTR and RTS inactive for as long as the port is open. A device without
  // modem lines refuses the request, which changes nothing.
  const int modemLines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(line.fd.Get(), TIOCMBIC, &modemLines);
  line.ApplySettings(Settings());
  // Settings first, so that nothing received at the old speed survives the purge.
  ::tcflush(line.fd.Get(), TCIOFLUSH);
  line.pending.clear();
  line.pendingOffset = 0;
  line.buffer.resize(std::max<std::size_t>(WinQSizeIn, 1));
  line.readNotifier = std::make_unique<QSocketNotifier>(line.fd.Get(), QSocketNotifier::Read);
  QObject::connect(line.readNotifier.get(), &QSocketNotifier::activated, [this] {
    // Told once: until a read finds the port empty, the owner's frames do the reading.
    line_->readNotifier->setEnabled(false);
    if (Woken()) line_->readNotifier->setEnabled(true);
  });
  line.writeNotifier = std::make_unique<QSocketNotifier>(line.fd.Get(), QSocketNotifier::Write);
  line.writeNotifier->setEnabled(false);
  QObject::connect(line.writeNotifier.get(), &QSocketNotifier::activated, [this] {
    if (connected_) line_->WritePending();
  });
  return {};
}

Failure TComPort::Line::Refuse(std::string reason) {
  lockFile.Release();
  fd.Reset();
  return {std::move(reason)};
}

// Errors the device reports while settings are applied are not checked: once the device
// itself opened, the open succeeds.
void TComPort::Line::ApplySettings(const LineSettings& wanted) const {
  termios settings{};
  if (::tcgetattr(fd.Get(), &settings) != 0) return;
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CharacterSize(wanted.dataBits) | CREAD | CLOCAL;
  if (wanted.parity != ptNONE) settings.c_cflag |= PARENB | (wanted.parity == ptODD ? PARODD : 0);
  if (wanted.stopBits == sbTWO) settings.c_cflag |= CSTOPB;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNBRK | IGNPAR);
  // Reads never return 0 for "nothing yet": with O_NONBLOCK an empty queue is EAGAIN, and a
  // zero-byte read means the device is gone.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, SpeedFor(wanted.baud));
  ::cfsetospeed(&settings, SpeedFor(wanted.baud));
  ::tcsetattr(fd.Get(), TCSANOW, &settings);
}

void TComPort::Close() {
  Line& line = *line_;
  if (!line.fd.Valid()) return;
  connected_ = false;
  // Notifiers are only switched off here: Close may run inside one of their own signals.
  if (line.readNotifier) line.readNotifier->setEnabled(false);
  if (line.writeNotifier) line.writeNotifier->setEnabled(false);
  // A last try for what the driver could not take yet, such as the stop command at shut-down.
  if (line.pendingOffset < line.pending.size()) {
    [[maybe_unused]] const ssize_t written =
        ::write(line.fd.Get(), line.pending.data() + line.pendingOffset,
                line.pending.size() - line.pendingOffset);
  }
  line.pending.clear();
  line.pendingOffset = 0;
  line.lockFile.Release();
  ::ioctl(line.fd.Get(), TIOCNXCL);
  ::flock(line.fd.Get(), LOCK_UN);
  line.fd.Reset();
}

void TComPort::Send(std::string_view data) {
  if (!connected_ || data.empty()) return;
  Line& line = *line_;
  if (line.pendingOffset < line.pending.size()) {
    line.pending.append(data);
    return;
  }
  line.pending.assign(data);
  line.pendingOffset = 0;
  line.WritePending();
}

void TComPort::Line::WritePending() {
  while (pendingOffset < pending.size()) {
    const ssize_t written =
        ::write(fd.Get(), pending.data() + pendingOffset, pending.size() - pendingOffset);
    if (written > 0) {
      pendingOffset += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && Retry(errno)) continue;
    if (written < 0 && WouldBlock(errno)) {
      writeNotifier->setEnabled(true);
      return;
    }
    // The device refuses writes: it is going away, which the read side reports.
    break;
  }
  pending.clear();
  pendingOffset = 0;
  if (writeNotifier) writeNotifier->setEnabled(false);
}

bool TComPort::ReadWaiting() {
  if (!connected_) return false;
  Line& line = *line_;
  bool lost = false;
  std::size_t filled = 0;
  // Everything the system holds, one queue's worth a read (a pseudo-terminal hands out at
  // most 4095 bytes a read, however much it holds), so that after a stall the backlog goes
  // in one turn before the kernel's buffer overflows; bounded, so that the window still gets
  // its frames while a flood goes on.
  const std::size_t step = std::max<std::size_t>(WinQSizeIn, 1);
  bool full = false;
  while (filled < kMostReadPerTurn) {
    if (line.buffer.size() < filled + step) line.buffer.resize(filled + step);
    const ssize_t count = ::read(line.fd.Get(), line.buffer.data() + filled, step);
    if (count > 0) {
      filled += static_cast<std::size_t>(count);
      full = static_cast<std::size_t>(count) >= kTerminalReadBytes;
      continue;
    }
    if (count < 0 && Retry(errno)) continue;
    // A read that took all the terminal hands out at once may leave more behind in the
    // kernel, which moves it up a moment later: wait that moment, not longer.
    if (count < 0 && WouldBlock(errno) && full && MoreComes(line.fd.Get())) {
      full = false;
      continue;
    }
    if (count < 0 && WouldBlock(errno)) break;
    lost = true;  // end of file after readiness, EIO, ENXIO, ENODEV: the device is gone
    break;
  }
  // The chunk's time is the moment it left the system, whatever the window does next.
  if (filled > 0) Deliver(std::string_view(line.buffer.data(), filled), Clock::now());
  if (lost && connected_) {
    DeviceLost();
    return filled > 0;
  }
  if (!connected_) return filled > 0;
  // While bytes keep coming the owner's frames drive the reads; once the line is quiet the
  // notifier watches again.
  line.readNotifier->setEnabled(filled == 0);
  return filled > 0;
}

}  // namespace tamrin::serial
