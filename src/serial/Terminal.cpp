#include "serial/Terminal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tamrin::serial {

UniqueFd OpenTerminal(const std::string& path, int& error) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    error = errno;
    return fd;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0 || !S_ISCHR(info.st_mode) || ::isatty(fd.Get()) != 1) {
    error = ENOTTY;
    return UniqueFd();
  }
  error = 0;
  return fd;
}

int LockTerminal(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  int exclusive = 0;
  if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    ::flock(fd, LOCK_UN);
    return EBUSY;
  }
  return 0;
}

}  // namespace tamrin::serial
