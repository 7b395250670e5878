#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "device/Capture.h"
#include "posix/UniqueFd.h"
#include "result/Result.h"

namespace tamrin::chip {

// A capture to replay, read as a stream: a regular file only, so that a directory, a device
// or a FIFO is refused at once rather than read without end, and never more of it in memory
// than one record, whatever its size.
class CaptureFile {
 public:
  // The file, its first line checked.
  static Result<CaptureFile> Open(const std::string& path);

  // Walks every record's head, stepping over its bytes: fails naming the byte offset of one
  // that cannot be played; otherwise gives what is left out when the file ends inside its
  // last record, or an empty text.
  Result<std::string> Check();
  // The next record from the first on, or nothing after the last whole one.
  Result<std::optional<device::CaptureRecord>> Next();

 private:
  CaptureFile(posix::UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
  // Reads count bytes at offset into bytes; fewer at the end of the file.
  Result<> ReadAt(std::uint64_t offset, std::size_t count, std::string& bytes) const;

  posix::UniqueFd fd_;
  std::uint64_t size_ = 0;
  std::uint64_t next_ = device::kCaptureHeader.size();  // where Next reads
};

}  // namespace tamrin::chip
