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

std::optional<std::vector<CaptureRecord>> ParseCapture(std::string_view content) {
  if (!content.starts_with(kCaptureHeader)) return std::nullopt;
  content.remove_prefix(kCaptureHeader.size());
  std::vector<CaptureRecord> records;
  while (content.size() >= kRecordHead) {
    const char direction = content[8];
    if (direction != static_cast<char>(Direction::kReceived) &&
        direction != static_cast<char>(Direction::kSent)) {
      return std::nullopt;
    }
    const std::uint64_t length = ReadLittleEndian(content.substr(9), 4);
    if (content.size() - kRecordHead < length) break;  // cut short
    records.push_back({ReadLittleEndian(content, 8), static_cast<Direction>(direction),
                       std::string(content.substr(kRecordHead, length))});
    content.remove_prefix(kRecordHead + length);
  }
  return records;
}

}  // namespace tamrin::device
