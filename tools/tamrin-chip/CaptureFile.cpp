#include "CaptureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "posix/ErrorText.h"
#include "posix/UniqueFd.h"

namespace tamrin::chip {

namespace {

Failure LastFailure() {
  return Failure{posix::ErrorText(errno)};
}

Result<std::string> ReadToEnd(int fd, std::size_t expected) {
  std::string content;
  content.reserve(expected);
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return content;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return LastFailure();
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace

Result<std::string> ReadCaptureFile(const std::string& path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) return LastFailure();
  if (S_ISDIR(info.st_mode)) return Failure{"it is a directory"};
  if (!S_ISREG(info.st_mode)) return Failure{"it is not a regular file"};
  return ReadToEnd(fd.Get(), static_cast<std::size_t>(info.st_size));
}

}  // namespace tamrin::chip
