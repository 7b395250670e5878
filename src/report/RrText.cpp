#include "report/RrText.h"

#include <charconv>

namespace tamrin::report {

RrText ReadRrText(std::string_view text) {
  RrText rr;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    int ms = 0;
    const auto [stop, failure] = std::from_chars(line.data(), line.data() + line.size(), ms);
    if (failure != std::errc() || stop != line.data() + line.size() || ms <= 0) {
      ++rr.otherLines;
      continue;
    }
    rr.intervalsMs.push_back(ms);
  }
  return rr;
}

}  // namespace tamrin::report
