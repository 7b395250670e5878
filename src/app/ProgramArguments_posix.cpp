#include <algorithm>

#include "app/ProgramArguments.h"

namespace tamrin::app {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace tamrin::app
