#include "device/Capture.h"

namespace tamrin::device {

namespace {

constexpr std::size_t kRecordHead = kCaptureRecordHeadBytes;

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

CaptureRecordFields ReadCaptureRecordHead(std::string_view head) {
  return {ReadLittleEndian(head, 8), head[8], ReadLittleEndian(head.substr(9), 4)};
}

Result<> CaptureRecordFits(const CaptureRecordFields& fields,
                           std::optional<std::uint64_t> previousMicros) {
  if (fields.direction != static_cast<char>(Direction::kReceived) &&
      fields.direction != static_cast<char>(Direction::kSent)) {
    return Failure{"a record with the direction byte " +
                   std::to_string(static_cast<unsigned char>(fields.direction)) + ", not < or >"};
  }
  if (fields.length > kMostCaptureChunkBytes) {
    return Failure{"a record of " + std::to_string(fields.length) + " bytes, too long for a chunk"};
  }
  if (!previousMicros) return {};
  if (fields.micros < *previousMicros) {
    return Failure{"the time goes back from " + std::to_string(*previousMicros) + " to " +
                   std::to_string(fields.micros) + " microseconds"};
  }
  if (fields.micros - *previousMicros > kMostCaptureGapMicros) {
    return Failure{"the time jumps by more than an hour, to " + std::to_string(fields.micros) +
                   " microseconds"};
  }
  return {};
}

}  // namespace tamrin::device
