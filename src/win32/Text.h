#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "result/Result.h"

namespace tamrin::win32 {

// The console keeps its texts in UTF-8; Windows' wide calls take and give UTF-16.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// Windows' own description of an error code, without the trailing full stop and line
// break: "Access is denied".
std::string ErrorText(DWORD error);

// What the call just made failed for, as its error code says.
inline Failure LastFailure() {
  return Failure{ErrorText(::GetLastError())};
}

}  // namespace tamrin::win32
