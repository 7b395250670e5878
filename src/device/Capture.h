#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrin::device {

// A capture of the serial line, byte-exact: a first line naming the format, then one record
// per chunk received or block sent, each
//   8 bytes  microseconds since the recording began, unsigned, little-endian
//   1 byte   direction: '<' received from the chip, '>' sent to it
//   4 bytes  length of the bytes that follow, unsigned, little-endian
//   the bytes as they crossed the line.
// A capture cut short by a crash ends with the last whole record.
inline constexpr std::string_view kCaptureHeader = "TAMRIN CAPTURE 1\n";

enum class Direction : char { kReceived = '<', kSent = '>' };

struct CaptureRecord {
  std::uint64_t micros = 0;
  Direction direction = Direction::kReceived;
  std::string bytes;

  friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};

// What comes before a record's bytes.
std::string CaptureRecordHead(std::uint64_t micros, Direction direction, std::size_t length);

// The records of a capture file's content, or nothing when it is not a capture.
std::optional<std::vector<CaptureRecord>> ParseCapture(std::string_view content);

}  // namespace tamrin::device
