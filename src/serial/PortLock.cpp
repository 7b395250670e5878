#include "serial/PortLock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "serial/UniqueFd.h"

namespace tamrin::serial {

namespace {

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : path;
}

std::string LockPath(const std::string& lockDir, const std::string& devicePath) {
  return lockDir + "/" + LockFileName(RealPath(devicePath));
}

// A program given the operator's path rather than the device's (a terminal program given
// /tmp/tamrin-<uid>/chip0 takes LCK..chip0) names its lock after that path.
std::string ChosenPathLock(const std::string& lockDir, const std::string& devicePath) {
  return lockDir + "/" + LockFileName(devicePath);
}

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

enum class LockState { kFree, kStale, kHeld };

// A lock counts as stale only when the PID it names is dead; one that names no PID, or cannot
// be read, still holds the port.
LockState StateOf(const std::string& lockPath) {
  const UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.Valid()) return errno == ENOENT ? LockState::kFree : LockState::kHeld;
  std::array<char, 32> text{};
  const ssize_t length = ::read(fd.Get(), text.data(), text.size() - 1);
  if (length <= 0) return LockState::kHeld;
  const char* begin = text.data();
  const char* end = text.data() + length;
  while (begin < end && (*begin == ' ' || *begin == '\t'))
    ++begin;
  long pid = 0;
  const auto [rest, error] = std::from_chars(begin, end, pid);
  if (error != std::errc() || pid <= 0 || pid > INT_MAX) return LockState::kHeld;
  return Alive(static_cast<pid_t>(pid)) ? LockState::kHeld : LockState::kStale;
}

}  // namespace

std::string LockFileName(std::string_view realDevicePath) {
  constexpr std::string_view kDevPrefix = "/dev/";
  std::string_view name = realDevicePath;
  if (name.starts_with(kDevPrefix)) {
    name.remove_prefix(kDevPrefix.size());
  } else if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  std::string lockName = "LCK..";
  for (const char c : name)
    lockName.push_back(c == '/' ? '_' : c);
  return lockName;
}

bool HeldByLockFile(const std::string& lockDir, const std::string& devicePath) {
  return StateOf(LockPath(lockDir, devicePath)) == LockState::kHeld ||
         StateOf(ChosenPathLock(lockDir, devicePath)) == LockState::kHeld;
}

PortLockFile::PortLockFile(PortLockFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PortLockFile& PortLockFile::operator=(PortLockFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

int PortLockFile::Take(const std::string& lockDir, const std::string& devicePath) {
  Release();
  const std::string path = LockPath(lockDir, devicePath);
  if (const std::string chosen = ChosenPathLock(lockDir, devicePath);
      chosen != path && StateOf(chosen) == LockState::kHeld) {
    return EBUSY;
  }
  // One retry: a stale lock of a dead process is removed and taken over once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Valid()) {
      std::array<char, 16> text{};
      const int length = std::snprintf(text.data(), text.size(), "%10d\n", ::getpid());
      if (::write(fd.Get(), text.data(), static_cast<std::size_t>(length)) != length) {
        ::unlink(path.c_str());
        return 0;
      }
      path_ = path;
      return 0;
    }
    if (errno != EEXIST) return 0;  // no usable lock directory: flock and TIOCEXCL remain
    if (StateOf(path) == LockState::kHeld) return EBUSY;
    // A dead owner holds nothing, even when its file cannot be removed (another user's
    // file in the sticky lock directory): then flock and TIOCEXCL alone guard the port.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return 0;
  }
  return EBUSY;
}

void PortLockFile::Release() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace tamrin::serial
