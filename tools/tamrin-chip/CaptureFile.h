#pragma once

#include <string>

namespace tamrin::chip {

// The whole content of a capture to replay: a regular file only, so that a directory, a
// device or a FIFO is refused at once rather than read without end. false with the reason
// in *error.
bool ReadCaptureFile(const std::string& path, std::string* content, std::string* error);

}  // namespace tamrin::chip
