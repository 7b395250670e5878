#include "record/RecordFile.h"

#include <utility>

namespace tamrin::record {

RecordFile::RecordFile(RecordFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, kNone);
  }
  return *this;
}

RecordFile::~RecordFile() {
  Close();
}

}  // namespace tamrin::record
