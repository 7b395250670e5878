#include "serial/PortLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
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
// nobody. It holds the port only while its time stamp is this close to now, so that a program
// still writing its lock is not robbed of it; a stamp far ahead (the clock set back since) is
// as stale as an old one.
constexpr std::time_t kUnwrittenLockSeconds = 5;
// Ours is written under a name no other program looks at, then put in place whole.
constexpr const char* kTemporaryLockName = "/LTMP.XXXXXX";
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
  struct stat info = {};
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
  struct stat info = {};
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

enum class Opened : std::uint8_t { kYes, kNo, kCannotTell };

// Whether the process has the device open; where its descriptors cannot be read (another
// user's process), nobody can tell.
Opened HasDeviceOpen(pid_t pid, const Device& device) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(fds.c_str()));
  if (!stream || !device.number) return Opened::kCannotTell;
  while (const dirent* entry = ::readdir(stream.get())) {
    struct stat info = {};
    if (::stat((fds + "/" + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
        info.st_rdev == *device.number) {
      return Opened::kYes;
    }
  }
  return Opened::kNo;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// kNone: no lock at that name (nothing, or something that is no regular file, or a lock of
// another device's); kStale: a lock nobody holds any more, to be replaced.
enum class LockState : std::uint8_t { kNone, kStale, kHeld };
enum class LockName : std::uint8_t { kAfterDevice, kAfterChosenPath };

// A lock as found: its state, and while it is open, the file itself.
struct Inspection {
  LockState state = LockState::kNone;
  posix::UniqueFd fd;
  struct stat info = {};
};

bool NamesNobodyForLong(const struct stat& info) {
  const std::time_t age = std::time(nullptr) - info.st_mtime;
  return age >= kUnwrittenLockSeconds || age <= -kUnwrittenLockSeconds;
}

// A live process holds a lock only while it has the device open: a PID reused since its
// program died, or planted in the world-writable lock folder, holds nothing. Where that
// cannot be told, a lock after the device counts, and one after the chosen path (shared by
// every user's chip0) only when it is the operator's own.
LockState StateOfLive(pid_t pid, const Device& device, LockName name, uid_t lockOwner) {
  switch (HasDeviceOpen(pid, device)) {
    case Opened::kYes:
      return LockState::kHeld;
    case Opened::kNo:
      return name == LockName::kAfterDevice ? LockState::kStale : LockState::kNone;
    case Opened::kCannotTell:
      break;
  }
  return name == LockName::kAfterDevice || lockOwner == ::getuid() ? LockState::kHeld
                                                                   : LockState::kNone;
}

Inspection Inspect(const std::string& lockPath, const Device& device, LockName name) {
  Inspection found;
  // Looked at before it is opened: opening a FIFO or a device could block or act on it.
  if (::lstat(lockPath.c_str(), &found.info) != 0 || !S_ISREG(found.info.st_mode)) return found;
  found.fd =
      posix::UniqueFd(::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (found.fd.Valid() &&
      (::fstat(found.fd.Get(), &found.info) != 0 || !S_ISREG(found.info.st_mode))) {
    return found;
  }
  const std::optional<pid_t> pid = found.fd.Valid() ? NamedPid(found.fd.Get()) : std::nullopt;
  if (!pid) {
    found.state = NamesNobodyForLong(found.info) ? LockState::kStale : LockState::kHeld;
  } else if (!Alive(*pid)) {
    found.state = LockState::kStale;
  } else {
    found.state = StateOfLive(*pid, device, name, found.info.st_uid);
  }
  return found;
}

bool HeldByChosenPathLock(const std::string& lockDir, const std::string& chosenPath,
                          const Device& device) {
  const std::string chosen = ChosenPathLock(lockDir, chosenPath);
  return chosen != DeviceLockPath(lockDir, device) &&
         Inspect(chosen, device, LockName::kAfterChosenPath).state == LockState::kHeld;
}

bool Exists(const std::string& path) {
  struct stat info = {};
  return ::lstat(path.c_str(), &info) == 0;
}

// Whether the file at path is still the one judged: another program may have put its own
// lock there since.
bool StillAt(const std::string& path, const struct stat& judged) {
  struct stat now = {};
  return ::lstat(path.c_str(), &now) == 0 && SameFile(now, judged);
}

// Our lock, written whole under a temporary name in the lock folder, removed with it unless
// it was put in place.
class TemporaryLock {
 public:
  explicit TemporaryLock(const std::string& lockDir) : path_(lockDir + kTemporaryLockName) {
    const posix::UniqueFd fd(::mkostemp(path_.data(), O_CLOEXEC));
    if (!fd.Valid()) {
      path_.clear();
      return;
    }
    std::array<char, 16> text{};
    const int length = std::snprintf(text.data(), text.size(), "%10d\n", ::getpid());
    if (::fchmod(fd.Get(), 0644) != 0 ||
        ::write(fd.Get(), text.data(), static_cast<std::size_t>(length)) != length ||
        ::fstat(fd.Get(), &info_) != 0) {
      ::unlink(path_.c_str());
      path_.clear();
    }
  }
  TemporaryLock(const TemporaryLock&) = delete;
  TemporaryLock& operator=(const TemporaryLock&) = delete;
  ~TemporaryLock() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  bool Written() const { return !path_.empty(); }
  const struct stat& Info() const { return info_; }
  // Puts it at lockPath only where nothing is: false when something is there.
  bool LinkTo(const std::string& lockPath) const {
    return ::link(path_.c_str(), lockPath.c_str()) == 0;
  }
  // Puts it at lockPath in place of what is there.
  bool RenameTo(const std::string& lockPath) {
    if (::rename(path_.c_str(), lockPath.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  struct stat info_ = {};
};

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
  return Inspect(DeviceLockPath(lockDir, device), device, LockName::kAfterDevice).state ==
             LockState::kHeld ||
         HeldByChosenPathLock(lockDir, devicePath, device);
}

PortLockFile::PortLockFile(PortLockFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), file_(other.file_) {}

PortLockFile& PortLockFile::operator=(PortLockFile&& other) noexcept {
  if (this != &other) {
    Release();
    path_ = std::exchange(other.path_, {});
    file_ = other.file_;
  }
  return *this;
}

Result<> PortLockFile::Take(const std::string& lockDir, const std::string& chosenPath,
                            int deviceFd) {
  Release();
  const Device device = DeviceOfDescriptor(deviceFd, chosenPath);
  if (HeldByChosenPathLock(lockDir, chosenPath, device)) return Busy();
  const std::string path = DeviceLockPath(lockDir, device);
  TemporaryLock ours(lockDir);
  if (!ours.Written()) return {};  // no usable lock folder: flock and TIOCEXCL remain
  // A few rounds: each finds the lock gone, stale, or replaced since it was judged.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (ours.LinkTo(path)) return Own(path, ours.Info());
    if (errno != EEXIST) return {};
    const Inspection found = Inspect(path, device, LockName::kAfterDevice);
    switch (found.state) {
      case LockState::kHeld:
        return Busy();
      case LockState::kNone:
        // Something that is no lock sits at its name (a FIFO, a folder, a link): it is left
        // alone, and flock and TIOCEXCL guard the port.
        if (Exists(path)) return {};
        continue;
      case LockState::kStale:
        // Another console taking the same stale lock over holds its flock meanwhile.
        if (found.fd.Valid() && ::flock(found.fd.Get(), LOCK_EX | LOCK_NB) != 0) return Busy();
        if (!StillAt(path, found.info)) continue;  // replaced since: judged again
        if (ours.RenameTo(path)) return Own(path, ours.Info());
        // A dead owner holds nothing, even when its file cannot be replaced (another user's
        // file in the sticky lock folder): then flock and TIOCEXCL alone guard the port.
        return {};
    }
  }
  return Busy();
}

Result<> PortLockFile::Own(const std::string& path, const struct stat& file) {
  path_ = path;
  file_ = FileId{file.st_dev, file.st_ino};
  return {};
}

void PortLockFile::Release() {
  if (path_.empty()) return;
  // Removed only while it is still ours: another program that judged it stale may have put
  // its own in its place.
  struct stat info = {};
  if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == file_.device &&
      info.st_ino == file_.inode) {
    ::unlink(path_.c_str());
  }
  path_.clear();
}

}  // namespace tamrin::serial
