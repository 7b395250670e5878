#include "serial/PortLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "posix/UniqueFd.h"
#include "serial/Terminal.h"

namespace tamrin::serial {

namespace {

// A program killed between creating its lock and writing its PID leaves a lock that names
// nobody. It holds the port for this long only, so that a program still writing its lock is
// not robbed of it.
constexpr std::time_t kUnwrittenLockSeconds = 5;
// Room for a PID in any of the usual layouts ("%10d\n", "%d", "%10d name user\n"); what a
// lock holds beyond it is never read.
constexpr std::size_t kLockTextLimit = 32;

// The device a lock is about: its real path, which names the lock, and its device number.
struct Device {
  std::string realPath;
  std::optional<dev_t> number;
};

struct CloseDirectory {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

std::string RealPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : path;
}

Device DeviceAtPath(const std::string& path) {
  Device device{RealPath(path), {}};
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode)) device.number = info.st_rdev;
  return device;
}

// The device the descriptor really has open, whatever the path leads to by now.
Device DeviceOfDescriptor(int fd, const std::string& chosenPath) {
  Device device;
  std::array<char, PATH_MAX> target{};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  device.realPath = length > 0 && target[0] == '/'
                        ? std::string(target.data(), static_cast<std::size_t>(length))
                        : RealPath(chosenPath);
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)) device.number = info.st_rdev;
  return device;
}

std::string DeviceLockPath(const std::string& lockDir, const Device& device) {
  return lockDir + "/" + LockFileName(device.realPath);
}

// A program given the operator's path rather than the device's (a terminal program given
// /tmp/tamrin-<uid>/chip0 takes LCK..chip0) names its lock after that path.
std::string ChosenPathLock(const std::string& lockDir, const std::string& chosenPath) {
  return lockDir + "/" + LockFileName(chosenPath);
}

bool Alive(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The PID a lock names: decimal, after optional blanks, and followed by nothing or a blank.
std::optional<pid_t> NamedPid(int fd) {
  std::array<char, kLockTextLimit> text{};
  const ssize_t length = ::read(fd, text.data(), text.size());
  if (length <= 0) return std::nullopt;
  const char* begin = text.data();
  const char* const end = text.data() + length;
  while (begin < end && (*begin == ' ' || *begin == '\t'))
    ++begin;
  long pid = 0;
  const auto [rest, error] = std::from_chars(begin, end, pid);
  if (error != std::errc() || pid <= 0 || pid > INT_MAX) return std::nullopt;
  if (rest != end && *rest != '\n' && *rest != ' ' && *rest != '\t') return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Whether the process has the device open; where its descriptors cannot be read (another
// user's process), whether the lock is the operator's own.
bool HasDeviceOpen(pid_t pid, const Device& device, uid_t lockOwner) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(fds.c_str()));
  if (!stream || !device.number) return lockOwner == ::getuid();
  while (const dirent* entry = ::readdir(stream.get())) {
    struct stat info {};
    if (::stat((fds + "/" + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == *device.number) {
      return true;
    }
  }
  return false;
}

// kNone: no lock at that name (nothing, or something that is no regular file, or a lock of
// another device's); kStale: a lock nobody holds any more, to be removed.
enum class LockState { kNone, kStale, kHeld };
enum class LockName { kAfterDevice, kAfterChosenPath };

LockState StateOf(const std::string& lockPath, const Device& device, LockName name) {
  // Looked at before it is opened: opening a FIFO or a device could block or act on it.
  struct stat info {};
  if (::lstat(lockPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return LockState::kNone;
  const posix::UniqueFd fd(
      ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.Valid() && (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    return LockState::kNone;
  }
  const std::optional<pid_t> pid = fd.Valid() ? NamedPid(fd.Get()) : std::nullopt;
  if (!pid) {
    const bool young = std::time(nullptr) - info.st_mtime < kUnwrittenLockSeconds;
    return young ? LockState::kHeld : LockState::kStale;
  }
  if (!Alive(*pid)) return LockState::kStale;
  // A name after the path's last part is shared by every user's chip0: such a lock is about
  // this device only when its process has it open.
  if (name == LockName::kAfterChosenPath && !HasDeviceOpen(*pid, device, info.st_uid)) {
    return LockState::kNone;
  }
  return LockState::kHeld;
}

bool HeldByChosenPathLock(const std::string& lockDir, const std::string& chosenPath,
                          const Device& device) {
  const std::string chosen = ChosenPathLock(lockDir, chosenPath);
  return chosen != DeviceLockPath(lockDir, device) &&
         StateOf(chosen, device, LockName::kAfterChosenPath) == LockState::kHeld;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

Failure Busy() {
  return Failure{BusyReason()};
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
  const Device device = DeviceAtPath(devicePath);
  return StateOf(DeviceLockPath(lockDir, device), device, LockName::kAfterDevice) ==
             LockState::kHeld ||
         HeldByChosenPathLock(lockDir, devicePath, device);
}

PortLockFile::PortLockFile(PortLockFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}

PortLockFile& PortLockFile::operator=(PortLockFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

Result<> PortLockFile::Take(const std::string& lockDir, const std::string& chosenPath,
                            int deviceFd) {
  Release();
  const Device device = DeviceOfDescriptor(deviceFd, chosenPath);
  if (HeldByChosenPathLock(lockDir, chosenPath, device)) return Busy();
  const std::string path = DeviceLockPath(lockDir, device);
  // One retry: a stale lock of a dead process is removed and taken over once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const posix::UniqueFd fd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd.Valid()) {
      std::array<char, 16> text{};
      const int length = std::snprintf(text.data(), text.size(), "%10d\n", ::getpid());
      if (::write(fd.Get(), text.data(), static_cast<std::size_t>(length)) != length) {
        ::unlink(path.c_str());
        return {};
      }
      path_ = path;
      return {};
    }
    if (errno != EEXIST) return {};  // no usable lock directory: flock and TIOCEXCL remain
    switch (StateOf(path, device, LockName::kAfterDevice)) {
      case LockState::kHeld:
        return Busy();
      case LockState::kNone:
        // Something that is no lock sits at its name (a FIFO, a folder, a link): it is left
        // alone, and flock and TIOCEXCL guard the port.
        if (Exists(path)) return {};
        continue;
      case LockState::kStale:
        // A dead owner holds nothing, even when its file cannot be removed (another user's
        // file in the sticky lock directory): then flock and TIOCEXCL alone guard the port.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return {};
        continue;
    }
  }
  return Busy();
}

void PortLockFile::Release() {
  if (path_.empty()) return;
  ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace tamrin::serial
