#include "report/BeatsText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tamrin::report {

BeatsText ReadBeatsText(std::string_view text) {
  BeatsText beats;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      beats.cutShort = true;
      break;
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    double seconds = 0;
    const auto [stop, failure] = std::from_chars(line.data(), line.data() + line.size(), seconds);
    if (failure != std::errc() || stop != line.data() + line.size() || !std::isfinite(seconds) ||
        seconds < 0) {
      ++beats.otherLines;
      continue;
    }
    beats.rPeakSeconds.push_back(seconds);
  }
  return beats;
}

}  // namespace tamrin::report
