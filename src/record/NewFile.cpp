#include "record/NewFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamrin::record {

namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

serial::UniqueFd CreateNewFile(const std::filesystem::path& path, std::string* error) {
  serial::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  if (!fd.Valid()) *error = std::strerror(errno);
  return fd;
}

bool WriteFully(int fd, std::string_view bytes, std::size_t* written, std::string* error) {
  *written = 0;
  while (*written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + *written, bytes.size() - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    *written += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<NewFile> NewFile::Create(const std::filesystem::path& path, std::string* error) {
  serial::UniqueFd fd = CreateNewFile(path, error);
  if (!fd.Valid()) return std::nullopt;
  return NewFile(std::move(fd));
}

bool NewFile::Flush(std::string* error) {
  std::size_t written = 0;
  const bool whole = WriteFully(fd_.Get(), pending_, &written, error);
  pending_.erase(0, written);
  return whole;
}

}  // namespace tamrin::record
