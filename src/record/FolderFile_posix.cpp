#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "posix/ErrorText.h"
#include "record/FolderFile.h"

namespace tamrin::record {

using posix::LastFailure;

namespace {

int Fd(std::intptr_t handle) {
  return static_cast<int>(handle);
}

// Why a folder could not be opened, as the report and the repair say it.
Failure FolderFailure(int error, FolderFound* found) {
  switch (error) {
    case ENOENT:
      *found = FolderFound::kMissing;
      return Failure{"there is no such folder"};
    case ELOOP:
      *found = FolderFound::kLink;
      return Failure{"it is a link, which is not followed"};
    case ENOTDIR:
      *found = FolderFound::kNotAFolder;
      return Failure{"it is not a folder"};
    default:
      *found = FolderFound::kNotAFolder;
      return Failure{posix::ErrorText(error)};
  }
}

// A folder opened as itself: O_NOFOLLOW refuses a link at its last name, O_NONBLOCK keeps
// whatever else is there from holding the open.
Result<int> OpenFolderAt(int at, const char* name, FolderFound* found) {
  const int fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    // With O_DIRECTORY, Linux says a link at the name is no folder: which it is, is asked.
    struct stat named = {};
    if (error == ENOTDIR && ::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(named.st_mode)) {
      return FolderFailure(ELOOP, found);
    }
    return FolderFailure(error, found);
  }
  *found = FolderFound::kFolder;
  return fd;
}

// Why an open file is not one the console reads or mends, or nothing.
std::optional<std::string> Unfit(const struct stat& status, FileUse use) {
  if (!S_ISREG(status.st_mode)) return "is not a file";
  if (use == FileUse::kMend && status.st_uid != ::geteuid()) return "is not yours";
  // Another name of the same file may lie outside the recording.
  if (use == FileUse::kMend && status.st_nlink != 1) return "has other names (hard links)";
  return std::nullopt;
}

}  // namespace

void FolderFile::Close() {
  if (handle_ != kNone) ::close(Fd(std::exchange(handle_, kNone)));
}

Result<std::size_t> FolderFile::ReadAt(std::uint64_t offset, std::span<char> bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(Fd(handle_), bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFailure();
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Result<> FolderFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(Fd(handle_), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastFailure();
    if (n == 0) return Failure{"nothing was written"};
    done += static_cast<std::size_t>(n);
  }
  if (::fdatasync(Fd(handle_)) != 0) return LastFailure();
  return {};
}

Result<> FolderFile::CutTo(std::uint64_t size) {
  if (::ftruncate(Fd(handle_), static_cast<off_t>(size)) != 0) return LastFailure();
  size_ = size;
  return {};
}

void RecordingFolder::Close() {
  if (handle_ != kNone) ::close(Fd(std::exchange(handle_, kNone)));
}

Result<RecordingFolder> RecordingFolder::Open(const std::filesystem::path& path,
                                              FolderFound* found) {
  const std::filesystem::path named = NamedItself(path);
  Result<int> fd = OpenFolderAt(AT_FDCWD, named.c_str(), found);
  if (!fd) return std::move(fd).TakeFailure();
  return RecordingFolder(*fd, named);
}

Result<RecordingFolder> RecordingFolder::OpenFolder(const std::string& name,
                                                    FolderFound* found) const {
  Result<int> fd = OpenFolderAt(Fd(handle_), name.c_str(), found);
  if (!fd) return std::move(fd).TakeFailure();
  return RecordingFolder(*fd, path_ / name);
}

Result<std::vector<std::string>> RecordingFolder::Names() const {
  const int copy = ::dup(Fd(handle_));
  if (copy < 0) return LastFailure();
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    const Failure failure = LastFailure();
    ::close(copy);
    return failure;
  }
  ::rewinddir(listing);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(listing);
  return names;
}

Result<std::optional<FolderFile>> RecordingFolder::OpenFile(const std::string& name,
                                                            FileUse use) const {
  const int access = use == FileUse::kMend ? O_RDWR : O_RDONLY;
  const int fd =
      ::openat(Fd(handle_), name.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<FolderFile>();
    if (errno == ELOOP) return Failure{"is a link"};
    if (errno == EISDIR) return Failure{"is not a file"};
    return LastFailure();
  }
  FolderFile file(fd, 0, 0);
  struct stat status = {};
  if (::fstat(fd, &status) != 0) return LastFailure();
  if (const std::optional<std::string> unfit = Unfit(status, use)) return Failure{*unfit};
  // A regular file's reads never wait; the flag is cleared all the same, as documented.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return LastFailure();
  file.size_ = static_cast<std::uint64_t>(status.st_size);
  file.writtenAt_ = status.st_mtim.tv_sec;
  return std::optional<FolderFile>(std::move(file));
}

}  // namespace tamrin::record
