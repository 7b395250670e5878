#include "device/Capture.h"

namespace tamrin::device {

namespace {

constexpr std::size_t kRecordHead = 8 + 1 + 4;

void AppendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t ReadLittleEndian(std::string_view in, int bytes) {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(in[static_cast<std::size_t>(i)]);
  return value;
}

}  // namespace

std::string CaptureRecordHead(std::uint64_t micros, Direction direction, std::size_t length) {
  std::string head;
  head.reserve(kRecordHead);
  AppendLittleEndian(head, micros, 8);
  head.push_back(static_cast<char>(direction));
  AppendLittleEndian(head, length, 4);
  return head;
}

ParsedCapture ParseCapture(std::string_view content) {
  ParsedCapture parsed;
  if (!content.starts_with(kCaptureHeader)) {
    parsed.error = "not a capture: it does not begin with \"TAMRIN CAPTURE 1\"";
    return parsed;
  }
  std::size_t offset = kCaptureHeader.size();
  const auto at = [&offset] { return "byte offset " + std::to_string(offset) + ": "; };
  while (offset < content.size()) {
    const std::string_view rest = content.substr(offset);
    if (rest.size() < kRecordHead) break;
    const std::uint64_t micros = ReadLittleEndian(rest, 8);
    const char direction = rest[8];
    const std::uint64_t length = ReadLittleEndian(rest.substr(9), 4);
    if (direction != static_cast<char>(Direction::kReceived) &&
        direction != static_cast<char>(Direction::kSent)) {
      parsed.error = at() + "a record with the direction byte " +
                     std::to_string(static_cast<unsigned char>(direction)) + ", not < or >";
    } else if (length > kMostCaptureChunkBytes) {
      parsed.error =
          at() + "a record of " + std::to_string(length) + " bytes, past the end of the file";
    } else if (!parsed.records.empty() && micros < parsed.records.back().micros) {
      parsed.error = at() + "the time goes back from " +
                     std::to_string(parsed.records.back().micros) + " to " +
                     std::to_string(micros) + " microseconds";
    } else if (!parsed.records.empty() &&
               micros - parsed.records.back().micros > kMostCaptureGapMicros) {
      parsed.error = at() + "the time jumps by more than an hour, to " + std::to_string(micros) +
                     " microseconds";
    }
    if (!parsed.error.empty()) {
      parsed.records.clear();
      return parsed;
    }
    if (rest.size() - kRecordHead < length) break;
    parsed.records.push_back(
        {micros, static_cast<Direction>(direction), std::string(rest.substr(kRecordHead, length))});
    offset += kRecordHead + length;
  }
  if (offset < content.size()) {
    parsed.warning = at() + "the capture is cut inside a record; playing the " +
                     std::to_string(parsed.records.size()) + " whole records before it";
  }
  return parsed;
}

}  // namespace tamrin::device
