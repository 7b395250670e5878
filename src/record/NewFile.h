#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "record/RecordFile.h"
#include "result/Result.h"

namespace tamrin::record {

// A file of a recording, created new: never one that exists, never through a link. What is
// written is kept in memory until Flush, so that the event thread writes to disk once a
// second and not once per chunk.
class NewFile {
 public:
  static Result<NewFile> Create(const std::filesystem::path& path);

  void Write(std::string_view bytes) { pending_.append(bytes); }
  // Writes what is pending; fails when the disk took less, and keeps what it did not take.
  Result<> Flush();

 private:
  explicit NewFile(RecordFile file) : file_(std::move(file)) {}

  RecordFile file_;
  std::string pending_;
};

}  // namespace tamrin::record
