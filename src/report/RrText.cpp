#include "report/RrText.h"

#include <charconv>
#include <string>

namespace tamrin::report {

namespace {

// Longer than any interval's line: a longer one is none.
constexpr std::size_t kMostLineBytes = 64;

}  // namespace

RrText ReadRrText(ByteStream& text) {
  RrText rr;
  LineStream lines(text, kMostLineBytes);
  std::string line;
  bool ended = false, overlong = false;
  while (lines.Next(&line, &ended, &overlong)) {
    if (line.empty() && !overlong) continue;
    int ms = 0;
    const auto [stop, failure] = std::from_chars(line.data(), line.data() + line.size(), ms);
    if (overlong || failure != std::errc() || stop != line.data() + line.size() || ms <= 0) {
      ++rr.otherLines;
      continue;
    }
    rr.intervalsMs.push_back(ms);
  }
  return rr;
}

RrText ReadRrText(std::string_view text) {
  const FileBytes bytes(text);
  ByteStream stream(bytes);
  return ReadRrText(stream);
}

}  // namespace tamrin::report
