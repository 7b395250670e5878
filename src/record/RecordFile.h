#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tamrin::record {

// A file of a recording on the system's own calls: created new, never one that exists and
// never through a link found in its place. Nothing above this knows the system.
class RecordFile {
 public:
  // The file, or nothing with the reason in *error.
  static std::optional<RecordFile> Create(const std::filesystem::path& path, std::string* error);
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Writes all of bytes at the end, after interrupted and short writes too; false with the
  // reason in *error when the disk takes no more. *written: the bytes that went.
  bool Append(std::string_view bytes, std::size_t* written, std::string* error);
  // Writes all of bytes at offset, within what the file holds; false with the reason.
  bool WriteAt(std::uint64_t offset, std::string_view bytes, std::string* error);
  // Ends the file after size bytes; false with the reason.
  bool CutTo(std::uint64_t size, std::string* error);
  // Whether the file is still at path: not removed, nor moved away with its folder.
  bool IsAt(const std::filesystem::path& path) const;
  void Close();

 private:
  static constexpr std::intptr_t kNone = -1;

  explicit RecordFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the system's descriptor or handle; kNone once closed
};

// Makes folder, new: false when anything is already there (*exists then true) or it could
// not be made, with the reason in *error.
bool MakeNewFolder(const std::filesystem::path& folder, bool* exists, std::string* error);

// The local calendar time of a second, from the system's time zone, and how far local time
// is then ahead of UTC, in seconds (negative west of Greenwich).
std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds);

}  // namespace tamrin::record
