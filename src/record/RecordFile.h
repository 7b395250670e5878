#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "result/Result.h"

namespace tamrin::record {

// What an append wrote: all of it, or as much as went before the disk took no more.
struct [[nodiscard]] Appended {
  std::size_t written = 0;  // the bytes that went, all of them when whole is Ok
  Result<> whole;
};

// A file of a recording on the system's own calls: created new, never one that exists and
// never through a link found in its place. Nothing above this knows the system.
class RecordFile {
 public:
  static Result<RecordFile> Create(const std::filesystem::path& path);
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  ~RecordFile();

  // Writes all of bytes at the end, after interrupted and short writes too, until the disk
  // takes no more.
  Appended Append(std::string_view bytes);
  // Writes all of bytes at offset, within what the file holds.
  Result<> WriteAt(std::uint64_t offset, std::string_view bytes);
  // Ends the file after size bytes.
  Result<> CutTo(std::uint64_t size);
  // Has the system put what was written on the disk itself, so that a power cut keeps it.
  Result<> Sync();
  // Whether the file is still at path: not removed, nor moved away with its folder.
  bool IsAt(const std::filesystem::path& path) const;
  void Close();

 private:
  static constexpr std::intptr_t kNone = -1;

  explicit RecordFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the system's descriptor or handle; kNone once closed
};

// Whether MakeNewFolder made the folder or found something at its name, which it leaves be.
enum class NewFolder : std::uint8_t { Made, AlreadyThere };

// Makes folder, new: never one that is there already, nor through a link at its name.
Result<NewFolder> MakeNewFolder(const std::filesystem::path& folder);

// Makes folder and whatever folders above it are missing; one that is there already will do.
Result<> MakeFolders(const std::filesystem::path& folder);

// The local calendar time of a second, from the system's time zone, and how far local time
// is then ahead of UTC, in seconds (negative west of Greenwich).
std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds);

}  // namespace tamrin::record
