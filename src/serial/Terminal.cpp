#include "serial/Terminal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "posix/ErrorText.h"

namespace tamrin::serial {

namespace {

// The pseudo-terminal multiplexer (/dev/ptmx, /dev/pts/ptmx) makes a new master at every
// open: it leads to no chip.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;

bool IsPtmx(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == kPtmxMajor &&
         minor(info.st_rdev) == kPtmxMinor;
}

Failure NoTerminal() {
  return Failure{posix::ErrorText(ENOTTY)};
}

}  // namespace

Result<posix::UniqueFd> OpenTerminal(const std::string& path) {
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && IsPtmx(before)) return NoTerminal();
  posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return Failure{posix::ErrorText(errno)};
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISCHR(info.st_mode) || IsPtmx(info) ||
      ::isatty(fd.Get()) != 1) {
    return NoTerminal();
  }
  return fd;
}

Result<TerminalLock> LockTerminal(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return TerminalLock::Busy;
    return Failure{posix::ErrorText(errno)};
  }
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    ::flock(fd, LOCK_UN);
    return TerminalLock::Busy;
  }
  return TerminalLock::Taken;
}

std::string BusyReason() {
  return posix::ErrorText(EBUSY);
}

}  // namespace tamrin::serial
