#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "result/Result.h"

namespace tamrin::serial {

// "LCK..ttyUSB0" for /dev/ttyUSB0, "LCK..pts_3" for /dev/pts/3: the name other serial
// programs use, after the device's real path below /dev.
std::string LockFileName(std::string_view realDevicePath);

// True when a lock file holds the device at the path given: one named after the device or
// after the path given, whose process is alive and has that device open (where that cannot
// be looked into: one after the device, or the operator's own after the path). Anything but
// a regular file at a lock's name is no lock; one that names no valid process holds the port
// only while its time stamp is within seconds of now, while its program may still write it.
bool HeldByLockFile(const std::string& lockDir, const std::string& devicePath);

// A UUCP lock file holding this process's PID, put in place whole (a stale one replaced
// only after a second look), and removed when released while it is still this one. Where
// the lock directory is not writable for the operator, or a stale lock cannot be replaced,
// no file is taken and the port relies on flock and exclusive mode alone.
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
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
  };
  Result<> Own(const std::string& path, const struct stat& file);

  std::string path_;
  FileId file_;
};

}  // namespace tamrin::serial
