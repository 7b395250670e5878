#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tamrin::record {

// The annotations of signal.edf on their way into its data records. Each record's slot holds
// its time-keeping annotation first, then waiting annotations in the order they came, each
// once the data reach its onset; what a slot cannot take waits for the next record, with its
// own onset. Onsets are kept in units of
// 100 microseconds from the start of the file, whose start time has whole seconds only.
class EdfAnnotations {
 public:
  // Bytes of annotations per record: room for the time-keeping annotation and one line of
  // the longest kind (228 bytes), and for the virtual chip's flood, about 900 bytes of
  // annotations a second beside four records of samples.
  static constexpr std::size_t kSlotBytes = 256;
  // An annotation's text longer than this is cut between two characters and ends in "…".
  static constexpr std::size_t kMostTextBytes = 200;
  // The most that waits for room: a minute of full slots. Lines beyond it are counted only.
  static constexpr std::size_t kMostWaitingBytes = 60 * kSlotBytes;

  // startUnits: the sub-second part of the recording's start, in units of 100 us.
  explicit EdfAnnotations(std::uint32_t startUnits) : startUnits_(startUnits) {}

  // micros since the recording began; utf8 is valid UTF-8 without control characters.
  void Add(std::uint64_t micros, std::string_view utf8);
  // The kSlotBytes of record number `record`. The last record of the file also says how many
  // lines found no room, and drops whatever still waits.
  std::string Slot(std::int64_t record, bool last);

  bool Waiting() const { return !waiting_.empty(); }
  bool Dropped() const { return dropped_ > 0; }
  // Microseconds of the latest onset added, since the recording began.
  std::uint64_t LatestMicros() const { return latestMicros_; }

 private:
  struct Annotation {
    std::uint64_t units;  // onset from the start of the file
    std::string text;
  };
  // Moves waiting annotations with an onset before ends into slot while they fit below
  // limit bytes.
  void Fill(std::string& slot, std::size_t limit, std::uint64_t ends);

  const std::uint32_t startUnits_;
  std::deque<Annotation> waiting_;
  std::size_t waitingBytes_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t latestMicros_ = 0;
};

// "+12.3456", "+7.5", "+0": an onset in units of 100 us, without trailing zeros.
std::string EdfOnset(std::uint64_t units);
// text cut to at most limit bytes between two UTF-8 characters, ending in "…" when cut.
std::string CutUtf8(std::string_view text, std::size_t limit);

}  // namespace tamrin::record
