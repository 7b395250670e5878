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

struct RecordHead {
  std::uint64_t micros = 0;
  char direction = 0;
  std::uint64_t length = 0;
};

RecordHead ReadHead(std::string_view record) {
  return {ReadLittleEndian(record, 8), record[8], ReadLittleEndian(record.substr(9), 4)};
}

// Whether a record with this head can follow those before it.
Result<> Fits(const RecordHead& head, const std::vector<CaptureRecord>& before) {
  if (head.direction != static_cast<char>(Direction::kReceived) &&
      head.direction != static_cast<char>(Direction::kSent)) {
    return Failure{"a record with the direction byte " +
                   std::to_string(static_cast<unsigned char>(head.direction)) + ", not < or >"};
  }
  if (head.length > kMostCaptureChunkBytes) {
    return Failure{"a record of " + std::to_string(head.length) +
                   " bytes, past the end of the file"};
  }
  if (before.empty()) return {};
  const std::uint64_t last = before.back().micros;
  if (head.micros < last) {
    return Failure{"the time goes back from " + std::to_string(last) + " to " +
                   std::to_string(head.micros) + " microseconds"};
  }
  if (head.micros - last > kMostCaptureGapMicros) {
    return Failure{"the time jumps by more than an hour, to " + std::to_string(head.micros) +
                   " microseconds"};
  }
  return {};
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

Result<PlayableCapture> ParseCapture(std::string_view content) {
  if (!content.starts_with(kCaptureHeader)) {
    return Failure{"not a capture: it does not begin with \"TAMRIN CAPTURE 1\""};
  }
  PlayableCapture capture;
  std::size_t offset = kCaptureHeader.size();
  const auto at = [&offset] { return "byte offset " + std::to_string(offset) + ": "; };
  while (offset < content.size()) {
    const std::string_view rest = content.substr(offset);
    if (rest.size() < kRecordHead) break;
    const RecordHead head = ReadHead(rest);
    if (Result<> fits = Fits(head, capture.records); !fits) return Failure{at() + fits.Reason()};
    if (rest.size() - kRecordHead < head.length) break;
    capture.records.push_back({head.micros, static_cast<Direction>(head.direction),
                               std::string(rest.substr(kRecordHead, head.length))});
    offset += kRecordHead + head.length;
  }
  if (offset < content.size()) {
    capture.warning = at() + "the capture is cut inside a record; playing the " +
                      std::to_string(capture.records.size()) + " whole records before it";
  }
  return capture;
}

}  // namespace tamrin::device
