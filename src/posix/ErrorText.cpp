#include "posix/ErrorText.h"

#include <cstring>

namespace tamrin::posix {

std::string ErrorText(int error) {
  std::string text = std::strerror(error);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

}  // namespace tamrin::posix
