#include "serial/ComPort.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// The system's description, without trailing blanks, line breaks and full stops.
std::string Reason(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

bool Retry(int error) {
  return error == EINTR;
}
bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}
}  // namespace

TComPort::TComPort(SerialHost host) : host_(std::move(host)) {}

TComPort::~TComPort() {
  Close();
}

void TComPort::Refuse(int error) {
  lockFile_.Release();
  fd_.Reset();
  throw EComError("TCOMPORT : cannot open " + Port + "\r" + Reason(error));
}

void TComPort::Open() {
  if (connected_) return;
  if (Port.empty()) throw EComError("TCOMPORT : cannot open: no port is chosen");
  int error = 0;
  fd_ = OpenTerminal(Port, error);
  if (!fd_.Valid()) Refuse(error);
  if (const int locked = LockTerminal(fd_.Get()); locked != 0) Refuse(locked);
  if (const int taken = lockFile_.Take(host_.lockDir, Port, fd_.Get()); taken != 0) {
    Refuse(taken);
  }
  ::ioctl(fd_.Get(), TIOCEXCL);
  // The chip sees DTR and RTS inactive for as long as the port is open. A device without
  // modem lines refuses the request, which changes nothing.
  const int modemLines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd_.Get(), TIOCMBIC, &modemLines);
  ApplyLineSettings();
  // Settings first, so that nothing received at the old speed survives the purge.
  ::tcflush(fd_.Get(), TCIOFLUSH);
  pending_.clear();
  pendingOffset_ = 0;
  partialLine_.clear();
  buffer_.resize(std::max<std::size_t>(WinQSizeIn, 1));
  connected_ = true;
  readNotifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Read);
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, [this] {
    // Told once: until a read finds the port empty, the owner's frames do the reading.
    readNotifier_->setEnabled(false);
    if (OnReadable) {
      OnReadable();
    } else if (ReadWaiting() && connected_) {
      readNotifier_->setEnabled(true);  // nobody calls again: every wake-up reads
    }
  });
  writeNotifier_ = std::make_unique<QSocketNotifier>(fd_.Get(), QSocketNotifier::Write);
  writeNotifier_->setEnabled(false);
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] { WritePending(); });
}

// Errors the device reports while settings are applied are not checked: once the device
// itself opened, the open succeeds.
void TComPort::ApplyLineSettings() {
  termios settings{};
  if (::tcgetattr(fd_.Get(), &settings) != 0) return;
  ::cfmakeraw(&settings);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CharacterSize(DataBits) | CREAD | CLOCAL;
  if (Parity != ptNONE) settings.c_cflag |= PARENB | (Parity == ptODD ? PARODD : 0);
  if (StopBits == sbTWO) settings.c_cflag |= CSTOPB;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | IGNBRK | IGNPAR);
  // Reads never return 0 for "nothing yet": with O_NONBLOCK an empty queue is EAGAIN, and a
  // zero-byte read means the device is gone.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, SpeedFor(Baud));
  ::cfsetospeed(&settings, SpeedFor(Baud));
  ::tcsetattr(fd_.Get(), TCSANOW, &settings);
}

void TComPort::Close() {
  if (!fd_.Valid()) return;
  connected_ = false;
  // Notifiers are only switched off here: Close may run inside one of their own signals.
  if (readNotifier_) readNotifier_->setEnabled(false);
  if (writeNotifier_) writeNotifier_->setEnabled(false);
  // A last try for what the driver could not take yet, such as the stop command at shut-down.
  if (pendingOffset_ < pending_.size()) {
    [[maybe_unused]] const ssize_t written =
        ::write(fd_.Get(), pending_.data() + pendingOffset_, pending_.size() - pendingOffset_);
  }
  pending_.clear();
  pendingOffset_ = 0;
  lockFile_.Release();
  ::ioctl(fd_.Get(), TIOCNXCL);
  ::flock(fd_.Get(), LOCK_UN);
  fd_.Reset();
}

void TComPort::Send(std::string_view data) {
  if (!connected_ || data.empty()) return;
  if (pendingOffset_ < pending_.size()) {
    pending_.append(data);
    return;
  }
  pending_.assign(data);
  pendingOffset_ = 0;
  WritePending();
}

void TComPort::WritePending() {
  while (connected_ && pendingOffset_ < pending_.size()) {
    const ssize_t written =
        ::write(fd_.Get(), pending_.data() + pendingOffset_, pending_.size() - pendingOffset_);
    if (written > 0) {
      pendingOffset_ += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && Retry(errno)) continue;
    if (written < 0 && WouldBlock(errno)) {
      writeNotifier_->setEnabled(true);
      return;
    }
    // The device refuses writes: it is going away, which the read side reports.
    break;
  }
  pending_.clear();
  pendingOffset_ = 0;
  if (writeNotifier_) writeNotifier_->setEnabled(false);
}

bool TComPort::ReadWaiting() {
  if (!connected_) return false;
  bool lost = false;
  std::size_t filled = 0;
  // At most one receive queue per wake-up, so that a flood cannot starve the window.
  while (filled < buffer_.size()) {
    const std::size_t room = buffer_.size() - filled;
    const ssize_t count = ::read(fd_.Get(), buffer_.data() + filled, room);
    if (count > 0) {
      filled += static_cast<std::size_t>(count);
      // Less than asked for: the driver had no more, so the read that would say so is saved.
      if (static_cast<std::size_t>(count) < room) break;
      continue;
    }
    if (count < 0 && Retry(errno)) continue;
    if (count < 0 && WouldBlock(errno)) break;
    lost = true;  // end of file after readiness, EIO, ENXIO, ENODEV: the device is gone
    break;
  }
  if (filled > 0) Deliver(std::string_view(buffer_.data(), filled));
  if (lost && connected_) {
    DeviceLost();
    return filled > 0;
  }
  if (!connected_) return filled > 0;
  // While bytes keep coming the owner's frames drive the reads; once the line is quiet the
  // notifier watches again.
  readNotifier_->setEnabled(filled == 0);
  return filled > 0;
}

void TComPort::Deliver(std::string_view data) {
  if (!connected_ || !ReceiveCallBack) return;
  if (ReceiveMode == rmRAW) {
    ReceiveCallBack(data);
    return;
  }
  partialLine_.append(data);
  const auto lastEnd = partialLine_.rfind('\r');
  if (lastEnd == std::string::npos) return;
  const std::string lines = partialLine_.substr(0, lastEnd + 1);
  partialLine_.erase(0, lastEnd + 1);
  ReceiveCallBack(lines);
}

void TComPort::DeviceLost() {
  if (OnDeviceLost) OnDeviceLost();
  Close();
}

}  // namespace tamrin::serial
