#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result/Result.h"

namespace tamrin::record {

// What a recording's file is opened for: read by the report, or mended after a crash (then
// it must also be the running user's own).
enum class FileUse : std::uint8_t { kRead, kMend };

// A file of a recording's folder on the system's own calls, opened as itself: never through
// a link, never a FIFO or a device, and checked on the open handle, so that nothing swapped
// in after the check is read or written.
class FolderFile {
 public:
  FolderFile(FolderFile&& other) noexcept;
  FolderFile& operator=(FolderFile&& other) noexcept;
  FolderFile(const FolderFile&) = delete;
  FolderFile& operator=(const FolderFile&) = delete;
  ~FolderFile();

  // Its size when it was opened.
  std::uint64_t Size() const { return size_; }
  // When it was last written, in seconds since 1970.
  std::time_t WrittenAt() const { return writtenAt_; }
  // Reads into bytes from offset; fewer only at the file's end.
  Result<std::size_t> ReadAt(std::uint64_t offset, std::span<char> bytes) const;
  // Writes all of bytes at offset (a file opened to mend).
  Result<> WriteAt(std::uint64_t offset, std::string_view bytes);
  // Ends the file after size bytes (a file opened to mend).
  Result<> CutTo(std::uint64_t size);

 private:
  friend class RecordingFolder;
  static constexpr std::intptr_t kNone = -1;

  FolderFile(std::intptr_t handle, std::uint64_t size, std::time_t writtenAt)
      : handle_(handle), size_(size), writtenAt_(writtenAt) {}
  void Close();

  std::intptr_t handle_;  // the system's descriptor or handle; kNone once moved from
  std::uint64_t size_;
  std::time_t writtenAt_;
};

// Whether a folder is there, a real folder, or something else at its name.
enum class FolderFound : std::uint8_t { kFolder, kMissing, kNotAFolder, kLink };

// A recording's folder opened as itself, not through a link at its name, so that what it
// holds is opened within it whatever is renamed meanwhile.
class RecordingFolder {
 public:
  RecordingFolder(RecordingFolder&& other) noexcept;
  RecordingFolder& operator=(RecordingFolder&& other) noexcept;
  RecordingFolder(const RecordingFolder&) = delete;
  RecordingFolder& operator=(const RecordingFolder&) = delete;
  ~RecordingFolder();

  // The folder at path (its last name not a link), or what is there instead in found.
  static Result<RecordingFolder> Open(const std::filesystem::path& path, FolderFound* found);
  // A folder directly within this one, not through a link.
  Result<RecordingFolder> OpenFolder(const std::string& name, FolderFound* found) const;
  // The names of what it holds, without "." and "..".
  Result<std::vector<std::string>> Names() const;
  // The file of that name within it: nothing when there is none; why it is not opened,
  // in words that follow its name ("is a link", "is not a file", "is not yours"), when it is
  // something else.
  Result<std::optional<FolderFile>> OpenFile(const std::string& name, FileUse use) const;

  const std::filesystem::path& Path() const { return path_; }

 private:
  static constexpr std::intptr_t kNone = -1;

  RecordingFolder(std::intptr_t handle, std::filesystem::path path)
      : handle_(handle), path_(std::move(path)) {}
  void Close();
  // The path without trailing separators, so that the last name itself is what opens.
  static std::filesystem::path NamedItself(const std::filesystem::path& path);

  std::intptr_t handle_;
  std::filesystem::path path_;
};

}  // namespace tamrin::record
