#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "record/RecordFile.h"

namespace tamrin::record {

namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

int Fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

std::optional<RecordFile> RecordFile::Create(const std::filesystem::path& path,
                                             std::string* error) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  return RecordFile(fd);
}

void RecordFile::Close() {
  if (handle_ != kNone) ::close(Fd(std::exchange(handle_, kNone)));
}

bool RecordFile::Append(std::string_view bytes, std::size_t* written, std::string* error) {
  *written = 0;
  while (*written < bytes.size()) {
    const ssize_t n = ::write(Fd(handle_), bytes.data() + *written, bytes.size() - *written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    *written += static_cast<std::size_t>(n);
  }
  return true;
}

bool RecordFile::WriteAt(std::uint64_t offset, std::string_view bytes, std::string* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(Fd(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? std::strerror(errno) : "nothing was written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool RecordFile::CutTo(std::uint64_t size, std::string* error) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) == 0) return true;
  *error = std::strerror(errno);
  return false;
}

bool RecordFile::IsAt(const std::filesystem::path& path) const {
  struct stat open {};
  struct stat named {};
  // A removed file has no link left; a file moved away with its folder has another name.
  return ::fstat(Fd(handle_), &open) == 0 && open.st_nlink > 0 &&
         ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

bool MakeNewFolder(const std::filesystem::path& folder, bool* exists, std::string* error) {
  *exists = false;
  // mkdir makes it new: nothing there, not even a link, is ever used.
  if (::mkdir(folder.c_str(), kFolderMode) == 0) return true;
  *exists = errno == EEXIST;
  *error = std::strerror(errno);
  return false;
}

std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds) {
  std::tm local{};
  localtime_r(&second, &local);
  *utcOffsetSeconds = local.tm_gmtoff;
  return local;
}

}  // namespace tamrin::record
