#include "FileSizeLimit.h"

namespace tamrin::test {

const bool FileSizeLimit::kAvailable = false;

FileSizeLimit::FileSizeLimit(std::uint64_t) {}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace tamrin::test
