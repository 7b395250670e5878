#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "record/FolderFile.h"
#include "result/Result.h"

namespace tamrin::report {

// A recording's file read where the reader asks: the open file itself, or bytes in memory
// (the tests' and fuzzers' own), so that no reader holds more of a file than it needs.
class FileBytes {
 public:
  explicit FileBytes(const record::FolderFile& file) : file_(&file) {}
  explicit FileBytes(std::string_view bytes) : bytes_(bytes) {}

  std::uint64_t Size() const { return file_ ? file_->Size() : bytes_.size(); }
  // Fewer than asked only at the end.
  Result<std::size_t> ReadAt(std::uint64_t offset, std::span<char> into) const;

 private:
  const record::FolderFile* file_ = nullptr;
  std::string_view bytes_;
};

// The bytes of a file in order, a chunk of it in memory at a time.
class ByteStream {
 public:
  explicit ByteStream(const FileBytes& bytes) : bytes_(bytes) {}

  // The next byte, nothing at the end or once a read failed (Failed says why).
  std::optional<char> Next() {
    if (at_ == chunk_.size() && !Fill()) return std::nullopt;
    return chunk_[at_++];
  }
  std::optional<char> Peek() {
    if (at_ == chunk_.size() && !Fill()) return std::nullopt;
    return chunk_[at_];
  }
  // Empty unless a read failed.
  const std::string& Failed() const { return failed_; }

 private:
  static constexpr std::size_t kChunkBytes = 1 << 16;
  bool Fill();

  const FileBytes& bytes_;
  std::uint64_t offset_ = 0;
  std::string chunk_;
  std::size_t at_ = 0;
  std::string failed_;
};

// The lines of a stream, each without its LF or CRLF; a line longer than most is cut to
// mostBytes and said to be so.
class LineStream {
 public:
  LineStream(ByteStream& stream, std::size_t mostBytes) : stream_(stream), most_(mostBytes) {}
  // The next line, false at the end; *ended: whether it had its line end.
  bool Next(std::string* line, bool* ended, bool* overlong);

 private:
  ByteStream& stream_;
  std::size_t most_;
};

}  // namespace tamrin::report
