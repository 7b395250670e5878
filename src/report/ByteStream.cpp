#include "report/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace tamrin::report {

Result<std::size_t> FileBytes::ReadAt(std::uint64_t offset, std::span<char> into) const {
  if (file_) return file_->ReadAt(offset, into);
  if (offset >= bytes_.size()) return std::size_t{0};
  const std::size_t n = std::min<std::size_t>(into.size(), bytes_.size() - offset);
  std::memcpy(into.data(), bytes_.data() + offset, n);
  return n;
}

bool ByteStream::Fill() {
  if (!failed_.empty()) return false;
  chunk_.resize(kChunkBytes);
  Result<std::size_t> read = bytes_.ReadAt(offset_, chunk_);
  if (!read) {
    failed_ = read.Reason();
    chunk_.clear();
    at_ = 0;
    return false;
  }
  chunk_.resize(*read);
  offset_ += *read;
  at_ = 0;
  return !chunk_.empty();
}

bool LineStream::Next(std::string* line, bool* ended, bool* overlong) {
  line->clear();
  *ended = false;
  *overlong = false;
  bool any = false;
  while (const std::optional<char> byte = stream_.Next()) {
    any = true;
    if (*byte == '\n') {
      *ended = true;
      break;
    }
    if (line->size() < most_) {
      line->push_back(*byte);
    } else {
      *overlong = true;
    }
  }
  if (*ended && !line->empty() && line->back() == '\r') line->pop_back();
  return any;
}

}  // namespace tamrin::report
