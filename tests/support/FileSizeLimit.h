#pragma once

#include <cstdint>

namespace tamrin::test {

// A file size limit for this process stands in for a full disk: a write past it fails with
// EFBIG instead of raising SIGXFSZ. Windows has none for a process: there it does nothing,
// and the tests that need one are skipped.
class FileSizeLimit {
 public:
  static const bool kAvailable;

  explicit FileSizeLimit(std::uint64_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  std::uint64_t savedCurrent_ = 0;
  std::uint64_t savedMaximum_ = 0;
  void (*previous_)(int) = nullptr;
};

}  // namespace tamrin::test
