#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

namespace tamrin::test {

// A command as a shell runs it: its exit status (-1 when it did not exit) and what it wrote
// on its output and its errors together.
inline std::pair<int, std::string> RunShellCommand(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string said;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    said.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

}  // namespace tamrin::test
