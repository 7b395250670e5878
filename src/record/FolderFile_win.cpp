#include <windows.h>

#include <algorithm>
#include <utility>

#include "record/FolderFile.h"
#include "win32/Text.h"

namespace tamrin::record {

using win32::LastFailure;

namespace {

HANDLE Handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

// A read or write at that offset of the file.
OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool Missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Seconds since 1970 of a FILETIME (100 ns since 1601).
std::time_t UnixSeconds(const FILETIME& time) {
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  constexpr std::uint64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::time_t>(ticks / kTicksPerSecond - kSecondsFrom1601To1970);
}

// A folder opened as itself: FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction at its
// name instead of what it points to, and the check then refuses it. Without
// FILE_SHARE_DELETE the folder cannot be renamed away or replaced while it is open.
Result<HANDLE> OpenFolderAt(const std::filesystem::path& path, FolderFound* found) {
  const HANDLE folder = ::CreateFileW(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    *found = Missing(error) ? FolderFound::kMissing : FolderFound::kNotAFolder;
    return Failure{Missing(error) ? "there is no such folder" : win32::ErrorText(error)};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(folder, &info) != 0;
  const DWORD attributes = known ? info.dwFileAttributes : 0;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(folder);
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    *found = link ? FolderFound::kLink : FolderFound::kNotAFolder;
    return Failure{link ? "it is a link, which is not followed" : "it is not a folder"};
  }
  *found = FolderFound::kFolder;
  return folder;
}

}  // namespace

void FolderFile::Close() {
  if (handle_ != kNone) ::CloseHandle(Handle(std::exchange(handle_, kNone)));
}

Result<std::size_t> FolderFile::ReadAt(std::uint64_t offset, std::span<char> bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
    if (!::ReadFile(Handle(handle_), bytes.data() + done, ask, &n, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastFailure();
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

Result<> FolderFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 30));
    if (!::WriteFile(Handle(handle_), bytes.data() + done, ask, &n, &at)) return LastFailure();
    if (n == 0) return Failure{"nothing was written"};
    done += n;
  }
  if (!::FlushFileBuffers(Handle(handle_))) return LastFailure();
  return {};
}

Result<> FolderFile::CutTo(std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFileInformationByHandle(Handle(handle_), FileEndOfFileInfo, &end, sizeof end))
    return LastFailure();
  size_ = size;
  return {};
}

void RecordingFolder::Close() {
  if (handle_ != kNone) ::CloseHandle(Handle(std::exchange(handle_, kNone)));
}

Result<RecordingFolder> RecordingFolder::Open(const std::filesystem::path& path,
                                              FolderFound* found) {
  const std::filesystem::path named = NamedItself(path);
  Result<HANDLE> folder = OpenFolderAt(named, found);
  if (!folder) return std::move(folder).TakeFailure();
  return RecordingFolder(reinterpret_cast<std::intptr_t>(*folder), named);
}

Result<RecordingFolder> RecordingFolder::OpenFolder(const std::string& name,
                                                    FolderFound* found) const {
  // Windows opens by path only; the folder held open above cannot be renamed meanwhile.
  const std::filesystem::path path = path_ / win32::Wide(name);
  Result<HANDLE> folder = OpenFolderAt(path, found);
  if (!folder) return std::move(folder).TakeFailure();
  return RecordingFolder(reinterpret_cast<std::intptr_t>(*folder), path);
}

Result<std::vector<std::string>> RecordingFolder::Names() const {
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = (path_ / L"*").wstring();
  const HANDLE listing = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                            FindExSearchNameMatch, nullptr, 0);
  if (listing == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<std::string>();
    return LastFailure();
  }
  std::vector<std::string> names;
  do {
    const std::wstring_view name = entry.cFileName;
    if (name != L"." && name != L"..") names.push_back(win32::Utf8(std::wstring(name)));
  } while (::FindNextFileW(listing, &entry));
  ::FindClose(listing);
  return names;
}

Result<std::optional<FolderFile>> RecordingFolder::OpenFile(const std::string& name,
                                                            FileUse use) const {
  const std::filesystem::path path = path_ / win32::Wide(name);
  const DWORD access = use == FileUse::kMend ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const HANDLE file = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (Missing(error)) return std::optional<FolderFile>();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return Failure{"is not a file"};
    return Failure{win32::ErrorText(error)};
  }
  FolderFile opened(reinterpret_cast<std::intptr_t>(file), 0, 0);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) return LastFailure();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Failure{"is a link"};
  // A named pipe, a console or a device is no recording's file.
  if (::GetFileType(file) != FILE_TYPE_DISK ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure{"is not a file"};
  }
  // Ownership is the file's ACL on Windows, which the open itself has already checked.
  if (use == FileUse::kMend && info.nNumberOfLinks != 1) {
    return Failure{"has other names (hard links)"};
  }
  opened.size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  opened.writtenAt_ = UnixSeconds(info.ftLastWriteTime);
  return std::optional<FolderFile>(std::move(opened));
}

}  // namespace tamrin::record
