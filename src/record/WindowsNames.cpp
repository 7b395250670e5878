#include "record/WindowsNames.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tamrin::record {

namespace {

constexpr std::array<std::string_view, 4> kDeviceNames = {"CON", "PRN", "AUX", "NUL"};
// COM1 to COM9 and LPT1 to LPT9; Windows also keeps them with a superscript 1, 2 or 3.
constexpr std::array<std::string_view, 2> kNumberedDevices = {"COM", "LPT"};
constexpr std::array<std::string_view, 3> kSuperscripts = {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
constexpr std::string_view kForbidden = "<>:\"|?*";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Whether a name, whatever follows its first dot, is one Windows keeps for a device. Blanks
// before the extension do not make it another name ("nul .txt").
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.remove_suffix(1);
  if (std::any_of(kDeviceNames.begin(), kDeviceNames.end(),
                  [&](std::string_view device) { return SameLetters(stem, device); })) {
    return true;
  }
  for (const std::string_view family : kNumberedDevices) {
    if (stem.size() < family.size() || !SameLetters(stem.substr(0, family.size()), family)) {
      continue;
    }
    const std::string_view number = stem.substr(family.size());
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
    if (std::find(kSuperscripts.begin(), kSuperscripts.end(), number) != kSuperscripts.end()) {
      return true;
    }
  }
  return false;
}

// Where the names Windows makes begin: after a drive ("C:", "C:\"), a share
// ("\\server\share\"), or the long-path and device prefixes ("\\?\", "\\.\").
std::size_t RootLength(std::string_view path) {
  std::size_t at = 0;
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
      (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])) {
    at = 4;
  }
  const std::string_view rest = path.substr(at);
  if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) != 0 &&
      rest[1] == ':') {
    return at + 2;
  }
  if (at == 0 && rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    // The server's and the share's names are the server's to judge.
    std::size_t end = 2;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
      end = path.find_first_of("\\/", end);
      if (end == std::string_view::npos) return path.size();
      ++end;
    }
    return end;
  }
  return at;
}

Result<> CheckName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return {};
  const std::string shown(name);
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) {
      return Failure{shown + " holds a control character, which Windows forbids in a name"};
    }
    if (kForbidden.find(c) != std::string_view::npos) {
      return Failure{shown + " holds " + std::string(1, c) + ", which Windows forbids in a name"};
    }
  }
  if (name.back() == '.') {
    return Failure{"\"" + shown + "\" ends in a dot, which Windows would drop from the name"};
  }
  if (name.back() == ' ') {
    return Failure{"\"" + shown + "\" ends in a space, which Windows would drop from the name"};
  }
  if (IsDeviceName(name)) return Failure{shown + " is a name Windows keeps for a device"};
  return {};
}

}  // namespace

Result<> CheckWindowsNames(std::string_view path) {
  std::size_t begin = RootLength(path);
  while (begin <= path.size()) {
    std::size_t end = begin;
    while (end < path.size() && !IsSeparator(path[end]))
      ++end;
    if (Result<> name = CheckName(path.substr(begin, end - begin)); !name) return name;
    begin = end + 1;
  }
  return {};
}

}  // namespace tamrin::record
