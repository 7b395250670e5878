#include <algorithm>

#include "platform/ProgramArguments.h"

namespace tamrin::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace tamrin::platform
