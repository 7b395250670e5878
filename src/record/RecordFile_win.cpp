#include <windows.h>

#include <time.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "record/PathText.h"
#include "record/RecordFile.h"
#include "record/WindowsNames.h"
#include "win32/Text.h"

namespace tamrin::record {

using win32::LastFailure;

namespace {

// The header keeps the handle as an integer, so that it names no system type.
HANDLE Handle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

bool MoveTo(HANDLE file, std::uint64_t offset, DWORD from) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  return ::SetFilePointerEx(file, position, nullptr, from) != 0;
}

// Writes all of bytes where the file pointer stands.
Appended WriteAll(HANDLE file, std::string_view bytes) {
  Appended appended;
  while (appended.written < bytes.size()) {
    DWORD n = 0;
    const DWORD ask =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size() - appended.written, 1 << 30));
    if (!::WriteFile(file, bytes.data() + appended.written, ask, &n, nullptr) || n == 0) {
      appended.whole = n == 0 && ::GetLastError() == ERROR_SUCCESS ? Failure{"nothing was written"}
                                                                   : LastFailure();
      return appended;
    }
    appended.written += n;
  }
  return appended;
}

// The volume and the file's number on it: what tells one file from another.
bool Identity(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  return ::GetFileInformationByHandle(file, info) != 0;
}

}  // namespace

Result<RecordFile> RecordFile::Create(const std::filesystem::path& path) {
  // CREATE_NEW refuses whatever has the name already, a link included. Other programs may
  // read the file while it grows, and the folder may be removed under it, as on Linux.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastFailure();
  return RecordFile(reinterpret_cast<std::intptr_t>(file));
}

void RecordFile::Close() {
  if (handle_ != kNone) ::CloseHandle(Handle(std::exchange(handle_, kNone)));
}

Appended RecordFile::Append(std::string_view bytes) {
  // WriteAt moves Windows' file pointer: each append goes to the end again.
  if (!MoveTo(Handle(handle_), 0, FILE_END)) return Appended{0, LastFailure()};
  return WriteAll(Handle(handle_), bytes);
}

Result<> RecordFile::WriteAt(std::uint64_t offset, std::string_view bytes) {
  if (!MoveTo(Handle(handle_), offset, FILE_BEGIN)) return LastFailure();
  return WriteAll(Handle(handle_), bytes).whole;
}

Result<> RecordFile::CutTo(std::uint64_t size) {
  if (!MoveTo(Handle(handle_), size, FILE_BEGIN) || !::SetEndOfFile(Handle(handle_))) {
    return LastFailure();
  }
  return {};
}

Result<> RecordFile::Sync() {
  if (::FlushFileBuffers(Handle(handle_)) == 0) return LastFailure();
  return {};
}

bool RecordFile::IsAt(const std::filesystem::path& path) const {
  FILE_STANDARD_INFO standard{};
  if (!::GetFileInformationByHandleEx(Handle(handle_), FileStandardInfo, &standard,
                                      sizeof standard) ||
      standard.DeletePending || standard.NumberOfLinks == 0) {
    return false;
  }
  const HANDLE named = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open{};
  BY_HANDLE_FILE_INFORMATION there{};
  const bool same = Identity(Handle(handle_), &open) && Identity(named, &there) &&
                    open.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                    open.nFileIndexHigh == there.nFileIndexHigh &&
                    open.nFileIndexLow == there.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

Result<NewFolder> MakeNewFolder(const std::filesystem::path& folder) {
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return NewFolder::Made;
  const DWORD reason = ::GetLastError();
  if (reason == ERROR_ALREADY_EXISTS) return NewFolder::AlreadyThere;
  return Failure{win32::ErrorText(reason)};
}

Result<> MakeFolders(const std::filesystem::path& folder) {
  // Windows fails such names with words that say nothing, or quietly makes another name.
  if (Result<> named = CheckWindowsNames(PathText(folder)); !named) return named;
  std::error_code unusable;
  std::filesystem::create_directories(folder, unusable);
  // The code is an errno or a Windows error, whichever call of the library's failed; only its
  // category knows which, and words it.
  if (unusable) return Failure{unusable.message()};
  return {};
}

// Windows' calendar has no offset field: the offset is the local calendar read as UTC, less
// the moment itself.
std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds) {
  std::tm local{};
  localtime_s(&local, &second);
  std::tm asUtc = local;
  *utcOffsetSeconds = static_cast<long>(_mkgmtime(&asUtc) - second);
  return local;
}

}  // namespace tamrin::record
