#pragma once

#include <string>
#include <string_view>

#include "result/Result.h"

namespace tamrin::serial {

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the name other serial
// programs use, after the device's real path below /dev.
std::string LockFileName(std::string_view realDevicePath);

// True when a lock file holds the device at the path given: one named after the device
// whose process is alive, or one named after the path given whose process has that device
// open. Anything but a regular file at a lock's name is no lock; one that names no valid
// process holds the port only for its first seconds, while its program may still write it.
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

  // Takes the lock of the device open at deviceFd, named after that very device rather than
  // after a new look-up of chosenPath, which may by now lead elsewhere. Fails, as busy, only
  // while a live process holds the port.
  Result<> Take(const std::string& lockDir, const std::string& chosenPath, int deviceFd);
  void Release();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tamrin::serial
