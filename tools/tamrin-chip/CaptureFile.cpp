#include "CaptureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/UniqueFd.h"

namespace tamrin::chip {

bool ReadCaptureFile(const std::string& path, std::string* content, std::string* error) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file";
    return false;
  }
  content->clear();
  content->reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      *error = std::strerror(errno);
      return false;
    }
    content->append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace tamrin::chip
