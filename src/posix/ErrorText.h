#pragma once

#include <string>

namespace tamrin::posix {

// The system's description of an errno, without trailing blanks, line breaks and full stops:
// "No such file or directory". The one place where an errno becomes text.
std::string ErrorText(int error);

}  // namespace tamrin::posix
