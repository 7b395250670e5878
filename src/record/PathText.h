#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamrin::record {

// A path as the console shows and takes it, in UTF-8: Windows keeps its paths in UTF-16,
// and its narrow form would lose every character outside the code page.
inline std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// With the system's own separators, so that a folder shown later is not half "/" and half
// "\\" on Windows.
inline std::filesystem::path PathFromText(std::string_view utf8) {
  std::filesystem::path path(std::u8string(utf8.begin(), utf8.end()));
  path.make_preferred();
  return path;
}

}  // namespace tamrin::record
