#include "report/BeatsText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace tamrin::report {

namespace {

// Longer than any time's line: a longer one is none.
constexpr std::size_t kMostLineBytes = 64;

}  // namespace

BeatsText ReadBeatsText(ByteStream& text) {
  BeatsText beats;
  LineStream lines(text, kMostLineBytes);
  std::string line;
  bool ended = false, overlong = false;
  while (lines.Next(&line, &ended, &overlong)) {
    if (!ended) {
      beats.cutShort = true;
      break;
    }
    if (line.empty() && !overlong) continue;
    double seconds = 0;
    const auto [stop, failure] = std::from_chars(line.data(), line.data() + line.size(), seconds);
    if (overlong || failure != std::errc() || stop != line.data() + line.size() ||
        !std::isfinite(seconds) || seconds < 0) {
      ++beats.otherLines;
      continue;
    }
    beats.rPeakSeconds.push_back(seconds);
  }
  return beats;
}

BeatsText ReadBeatsText(std::string_view text) {
  const FileBytes bytes(text);
  ByteStream stream(bytes);
  return ReadBeatsText(stream);
}

}  // namespace tamrin::report
