#pragma once

#include <cerrno>
#include <string>

#include "result/Result.h"

namespace tamrin::posix {

// The system's description of an errno, without trailing blanks, line breaks and full stops:
// "No such file or directory". The one place where an errno becomes text.
std::string ErrorText(int error);

// What the call just made failed for, as its errno says.
inline Failure LastFailure() {
  return Failure{ErrorText(errno)};
}

}  // namespace tamrin::posix
