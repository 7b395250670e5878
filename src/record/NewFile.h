#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "record/RecordFile.h"
#include "result/Result.h"

namespace tamrin::record {

// A file of a recording, created new: never one that exists, never through a link. What is
// written is kept in memory until Flush, so that the event thread writes to disk once a
// second and not once per chunk. Each Write is one whole row or record: the file never ends
// inside one.
class NewFile {
 public:
  static Result<NewFile> Create(const std::filesystem::path& path);

  void Write(std::string_view row) {
    pending_.append(row);
    rowEnds_.push_back(pending_.size());
  }
  // Writes what is pending. When the disk took less it fails, the file is cut back to its
  // last whole row, and what was not taken is dropped.
  Result<> Flush();
  // Puts what was written since the last Sync on the disk itself; nothing when nothing was,
  // as a slow disk's sync costs its time even then.
  Result<> Sync() {
    if (!unsynced_) return {};
    unsynced_ = false;
    return file_.Sync();
  }
  // Whether the file is still at path: not removed, nor moved away with its folder.
  bool IsAt(const std::filesystem::path& path) const { return file_.IsAt(path); }

 private:
  explicit NewFile(RecordFile file) : file_(std::move(file)) {}

  RecordFile file_;
  std::string pending_;
  std::vector<std::size_t> rowEnds_;  // where each row of pending_ ends
  std::uint64_t size_ = 0;            // the bytes on disk, whole rows only
  bool unsynced_ = false;             // written since the last Sync
};

}  // namespace tamrin::record
