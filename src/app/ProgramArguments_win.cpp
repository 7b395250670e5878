#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "app/ProgramArguments.h"
#include "win32/Text.h"

namespace tamrin::app {

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i)
    arguments.push_back(win32::Utf8(words[i]));
  ::LocalFree(static_cast<HLOCAL>(words));
  return arguments;
}

}  // namespace tamrin::app
