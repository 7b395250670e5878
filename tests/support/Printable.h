#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tamrin::test {

// Bytes as a readable test name: letters and digits as they are, the rest as \xNN.
inline std::string Printable(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      text.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      text += escaped;
    }
  }
  return text + "\"";
}

}  // namespace tamrin::test
