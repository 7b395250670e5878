#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The bytes before each record's own.
inline constexpr std::size_t kCaptureRecordHeadBytes = 8 + 1 + 4;

// A record's head as it stands in a capture: kCaptureRecordHeadBytes bytes.
struct CaptureRecordFields {
  std::uint64_t micros = 0;
  char direction = 0;
  std::uint64_t length = 0;
};
CaptureRecordFields ReadCaptureRecordHead(std::string_view head);
// Whether a record with these fields can be played after one at previousMicros (none for
// the first): a direction that is < or >, a length a chunk can have, a time that neither
// goes back nor jumps by more than an hour.
Result<> CaptureRecordFits(const CaptureRecordFields& fields,
                           std::optional<std::uint64_t> previousMicros);

}  // namespace tamrin::device
