#include "serial/Terminal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "posix/ErrorText.h"

namespace tamrin::serial {

namespace {

// Devices that lead to no chip: the pseudo-terminal multiplexer (/dev/ptmx, /dev/pts/ptmx)
// makes a new master at every open, and /dev/tty is whatever terminal the console was started
// from, which the console would set raw and leave so.
constexpr unsigned kTtyMajor = 5;
constexpr unsigned kControllingTtyMinor = 0;
constexpr unsigned kPtmxMinor = 2;
// /proc/<pid>/stat's seventh field: the controlling terminal's device number, its minor in
// bits 0-7 and 20-31, its major in bits 8-19 (0 for none).
constexpr int kTtyField = 7;
// The majors of pseudo-terminals' far ends, numbered within their devpts instance.
constexpr unsigned kFirstPtsMajor = 136;
constexpr unsigned kPtsMajors = 8;

// The device number of this process's controlling terminal, where it has one and /proc says.
std::optional<dev_t> ControllingTerminalNumber() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The second field, the program's name in parentheses, may hold blanks and parentheses.
  const auto nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(nameEnd + 1));
  std::string skipped;
  for (int index = 3; index < kTtyField; ++index)
    fields >> skipped;
  long field = 0;  // printed signed
  if (!(fields >> field) || field == 0) return std::nullopt;
  const auto number = static_cast<std::uint32_t>(field);
  const auto majorPart = static_cast<unsigned>((number >> 8) & 0xfff);
  const auto minorPart = static_cast<unsigned>((number & 0xff) | ((number >> 12) & 0xfff00));
  return makedev(majorPart, minorPart);
}

// The controlling terminal, its node's file system taken from the first standard stream that
// is that terminal.
std::optional<ControllingTerminal> FindControllingTerminal() {
  const std::optional<dev_t> number = ControllingTerminalNumber();
  if (!number) return std::nullopt;
  ControllingTerminal terminal{*number, std::nullopt};
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == *number) {
      terminal.fileSystem = info.st_dev;
      break;
    }
  }
  return terminal;
}

bool IsNoPort(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) return false;
  if (major(info.st_rdev) == kTtyMajor &&
      (minor(info.st_rdev) == kControllingTtyMinor || minor(info.st_rdev) == kPtmxMinor)) {
    return true;
  }
  return IsControllingTerminal(info, FindControllingTerminal());
}

Failure NoTerminal() {
  return Failure{posix::ErrorText(ENOTTY)};
}

}  // namespace

bool IsControllingTerminal(const struct stat& node,
                           const std::optional<ControllingTerminal>& terminal) {
  if (!terminal || !S_ISCHR(node.st_mode) || node.st_rdev != terminal->number) return false;
  const unsigned nodeMajor = major(node.st_rdev);
  const bool pseudo = nodeMajor >= kFirstPtsMajor && nodeMajor < kFirstPtsMajor + kPtsMajors;
  return !pseudo || !terminal->fileSystem || node.st_dev == *terminal->fileSystem;
}

Result<posix::UniqueFd> OpenTerminal(const std::string& path) {
  struct stat before = {};
  if (::stat(path.c_str(), &before) == 0 && IsNoPort(before)) return NoTerminal();
  posix::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return Failure{posix::ErrorText(errno)};
  struct stat info = {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISCHR(info.st_mode) || IsNoPort(info) ||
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
