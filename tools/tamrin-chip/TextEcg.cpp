// The text side of ReadEcgFile: one sample a line, in any unit.
#include <charconv>
#include <cmath>
#include <string>

#include "EcgFile.h"
#include "device/ShownText.h"

namespace tamrin::chip {

namespace {

std::string_view Trimmed(std::string_view line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.front()))
    line.remove_prefix(1);
  while (!line.empty() && blank(line.back()))
    line.remove_suffix(1);
  return line;
}

bool ParseSample(std::string_view text, double& value) {
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace

// Blank lines are skipped, and so is a header before the first number (a column's name such
// as "MLII"); any other line that is not a number is refused rather than guessed at.
Result<std::vector<double>> ParseTextEcg(std::string_view text) {
  std::vector<double> samples;
  std::size_t number = 0;
  bool headerSeen = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.empty()) continue;
    double value = 0;
    if (ParseSample(line, value)) {
      if (samples.size() == kMostEcgSamples) {
        return Failure{"it holds more than the " + std::to_string(kMostEcgSamples) +
                       " samples the chip holds"};
      }
      samples.push_back(value);
    } else if (samples.empty() && !headerSeen) {
      headerSeen = true;
    } else {
      return Failure{"line " + std::to_string(number) + " is not a number: \"" +
                     device::ShownUtf8(line.substr(0, 40)) + "\""};
    }
  }
  if (samples.empty()) return Failure{"it holds no samples: no line is a number"};
  return samples;
}

}  // namespace tamrin::chip
