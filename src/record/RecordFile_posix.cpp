#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "posix/ErrorText.h"
#include "record/RecordFile.h"

namespace tamrin::record {

using posix::LastFailure;

namespace {

constexpr mode_t kFileMode = 0644;
constexpr mode_t kFolderMode = 0755;

int Fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

// Why a write that failed (n < 0) or took nothing (n == 0) stopped.
Failure WriteFailure(ssize_t n) {
  return n < 0 ? LastFailure() : Failure{"nothing was written"};
}

}  // namespace

Result<RecordFile> RecordFile::Create(const std::filesystem::path& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return LastFailure();
  return RecordFile(fd);
}

void RecordFile::Close() {
  if (handle_ != kNone) ::close(Fd(std::exchange(handle_, kNone)));
}

Appended RecordFile::Append(std::string_view bytes) {
  Appended appended;
  while (appended.written < bytes.size()) {
    const ssize_t n =
        ::write(Fd(handle_), bytes.data() + appended.written, bytes.size() - appended.written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      appended.whole = WriteFailure(n);
      return appended;
    }
    appended.written += static_cast<std::size_t>(n);
  }
  return appended;
}

Result<> RecordFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(Fd(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return WriteFailure(n);
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Result<> RecordFile::CutTo(std::uint64_t size) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) return LastFailure();
  return {};
}

Result<> RecordFile::Sync() {
  // The data and the size, not the times: what a reader needs after a power cut.
  if (::fdatasync(Fd(handle_)) != 0) return LastFailure();
  return {};
}

bool RecordFile::IsAt(const std::filesystem::path& path) const {
  struct stat open = {};
  struct stat named = {};
  // A removed file has no link left; a file moved away with its folder has another name.
  return ::fstat(Fd(handle_), &open) == 0 && open.st_nlink > 0 &&
         ::stat(path.c_str(), &named) == 0 && named.st_dev == open.st_dev &&
         named.st_ino == open.st_ino;
}

Result<NewFolder> MakeNewFolder(const std::filesystem::path& folder) {
  // mkdir makes it new: nothing there, not even a link, is ever used.
  if (::mkdir(folder.c_str(), kFolderMode) == 0) return NewFolder::Made;
  if (errno == EEXIST) return NewFolder::AlreadyThere;
  return LastFailure();
}

Result<> MakeFolders(const std::filesystem::path& folder) {
  std::error_code unusable;
  std::filesystem::create_directories(folder, unusable);
  // The standard library's codes are errno values here.
  if (unusable) return Failure{posix::ErrorText(unusable.value())};
  return {};
}

std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds) {
  std::tm local{};
  localtime_r(&second, &local);
  *utcOffsetSeconds = local.tm_gmtoff;
  return local;
}

}  // namespace tamrin::record
