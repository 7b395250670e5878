#pragma once

#include <string>
#include <vector>

namespace tamrin::app {

// The words of the command line after the program's name, in UTF-8. On Windows they come
// from the wide command line, so that a folder named outside the code page arrives whole.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace tamrin::app
