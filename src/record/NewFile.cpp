#include "record/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamrin::record {

namespace {

constexpr mode_t kFileMode = 0644;

serial::UniqueFd OpenNew(const std::filesystem::path& path, std::string* error) {
  serial::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (!fd.Valid()) *error = std::strerror(errno);
  return fd;
}

}  // namespace

std::optional<NewFile> NewFile::Create(const std::filesystem::path& path, std::string* error) {
  serial::UniqueFd fd = OpenNew(path, error);
  if (!fd.Valid()) return std::nullopt;
  return NewFile(std::move(fd));
}

bool NewFile::Flush(std::string* error) {
  std::size_t written = 0;
  while (written < pending_.size()) {
    const ssize_t n = ::write(fd_.Get(), pending_.data() + written, pending_.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing was written";
      pending_.erase(0, written);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  pending_.clear();
  return true;
}

bool CreateEmptyFile(const std::filesystem::path& path, std::string* error) {
  return OpenNew(path, error).Valid();
}

}  // namespace tamrin::record
