#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result/Result.h"

namespace tamrin::device {

// A capture of the serial line, byte-exact: a first line naming the format, then one record
// per chunk received or block sent, each
//   8 bytes  microseconds since the recording began, unsigned, little-endian
//   1 byte   direction: '<' received from the chip, '>' sent to it
//   4 bytes  length of the bytes that follow, unsigned, little-endian
//   the bytes as they crossed the line.
// A capture cut short by a crash ends with the last whole record.
inline constexpr std::string_view kCaptureHeader = "TAMRIN CAPTURE 1\n";
// Far beyond any chunk a console records (its receive queue): a longer record is corrupt.
inline constexpr std::uint64_t kMostCaptureChunkBytes = std::uint64_t{1} << 20;
// Between two records of a capture the time goes on by at most this much.
inline constexpr std::uint64_t kMostCaptureGapMicros = 3'600'000'000;

enum class Direction : char { kReceived = '<', kSent = '>' };

struct CaptureRecord {
  std::uint64_t micros = 0;
  Direction direction = Direction::kReceived;
  std::string bytes;

  friend bool operator==(const CaptureRecord&, const CaptureRecord&) = default;
};

// What comes before a record's bytes.
std::string CaptureRecordHead(std::uint64_t micros, Direction direction, std::size_t length);

// A capture that can be played.
struct PlayableCapture {
  std::vector<CaptureRecord> records;
  std::string warning;  // what of it is left out; empty: nothing
};

// The records of a capture file's content, checked whole: a capture cut inside its last
// record (by a crash) gives its whole records and a warning; a record that is not one, a
// length no chunk has, or a time that goes back or jumps by more than an hour fails, the
// reason naming the byte offset.
Result<PlayableCapture> ParseCapture(std::string_view content);

}  // namespace tamrin::device
