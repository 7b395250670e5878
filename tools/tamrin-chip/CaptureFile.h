#pragma once

#include <string>

#include "result/Result.h"

namespace tamrin::chip {

// The whole content of a capture to replay: a regular file only, so that a directory, a
// device or a FIFO is refused at once rather than read without end.
Result<std::string> ReadCaptureFile(const std::string& path);

}  // namespace tamrin::chip
