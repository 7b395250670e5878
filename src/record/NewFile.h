#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "serial/UniqueFd.h"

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
  explicit NewFile(serial::UniqueFd fd) : fd_(std::move(fd)) {}

  serial::UniqueFd fd_;
  std::string pending_;
};

// Creates a new file as NewFile does; an invalid descriptor with the reason in *error.
serial::UniqueFd CreateNewFile(const std::filesystem::path& path, std::string* error);
// Writes all of bytes at the file's end, after EINTR and short writes too; false with the
// reason in *error when the disk takes no more. *written: the bytes that went.
bool WriteFully(int fd, std::string_view bytes, std::size_t* written, std::string* error);

}  // namespace tamrin::record
