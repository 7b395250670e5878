#pragma once

#include <string>
#include <string_view>

namespace tamrin::serial {

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the name other serial
// programs use, after the device's real path below /dev.
std::string LockFileName(std::string_view realDevicePath);

// True when a lock file for the device, named after its real path or after the path given,
// names a process that is still alive.
bool HeldByLockFile(const std::string& lockDir, const std::string& devicePath);

// A UUCP lock file holding this process's PID, removed when released. Where the lock
// directory is not writable for the operator, or a stale lock cannot be removed, no file is
// taken and the port relies on flock and exclusive mode alone.
class PortLockFile {
 public:
  PortLockFile() = default;
  PortLockFile(PortLockFile&& other) noexcept;
  PortLockFile& operator=(PortLockFile&& other) noexcept;
  PortLockFile(const PortLockFile&) = delete;
  PortLockFile& operator=(const PortLockFile&) = delete;
  ~PortLockFile() { Release(); }

  // Returns 0, or the errno that refuses the port (EBUSY while a live process holds it).
  int Take(const std::string& lockDir, const std::string& devicePath);
  void Release();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tamrin::serial
