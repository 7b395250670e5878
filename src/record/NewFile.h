#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "record/RecordFile.h"

namespace tamrin::record {

// A file of a recording, created new: never one that exists, never through a link. What is
// written is kept in memory until Flush, so that the event thread writes to disk once a
// second and not once per chunk.
class NewFile {
 public:
  // The file, or nothing with the reason in *error.
  static std::optional<NewFile> Create(const std::filesystem::path& path, std::string* error);

  void Write(std::string_view bytes) { pending_.append(bytes); }
  // Writes what is pending; false with the reason in *error when the disk took less.
  bool Flush(std::string* error);

 private:
  explicit NewFile(RecordFile file) : file_(std::move(file)) {}

  RecordFile file_;
  std::string pending_;
};

}  // namespace tamrin::record
