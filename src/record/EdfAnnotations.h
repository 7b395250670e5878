#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tamrin::record {

// Who an annotation speaks for: a line of the chip's, or the operator's own event (a command
// sent, the port opened, closed or lost, the signal missing), which is never left out.
enum class AnnotationKind : std::uint8_t { kLine, kEvent };

// The annotations of signal.edf on their way into its data records. Each record's slot holds
// its time-keeping annotation first, then waiting annotations, each in a list of its own
// (biosig reads only the first annotation of a list) once the data reach its onset; when a
// slot cannot take all, the operator's events go first and the rest waits for the next
// record, with its own onset. Onsets are kept in units of 100 microseconds from the start of
// the file, whose start time has whole seconds only.
class EdfAnnotations {
 public:
  // Bytes of annotations per record: room for the time-keeping annotation, four lines of the
  // longest kind (214 bytes each with its onset) and a few events every second, and for the
  // virtual chip's flood, about 2000 bytes of annotations a second beside four records of
  // samples.
  static constexpr std::size_t kSlotBytes = 1024;
  // An annotation's text longer than this is cut between two characters and ends in "…".
  static constexpr std::size_t kMostTextBytes = 200;
  // The most of the chip's lines that waits for room: a minute of full slots. Lines beyond
  // it are counted only.
  static constexpr std::size_t kMostWaitingBytes = 60 * kSlotBytes;

  // startUnits: the sub-second part of the recording's start, in units of 100 us.
  explicit EdfAnnotations(std::uint32_t startUnits) : startUnits_(startUnits) {}

  // micros since the recording began; utf8 is valid UTF-8 without control characters;
  // durationMicros 0 for an annotation without a length.
  void Add(std::uint64_t micros, std::string_view utf8, AnnotationKind kind,
           std::uint64_t durationMicros = 0);
  // The kSlotBytes of record number `record`. The last record of the file also says how many
  // lines found no room, and drops the lines that still wait.
  std::string Slot(std::int64_t record, bool last);

  bool Waiting() const { return !lines_.empty() || !events_.empty(); }
  bool Dropped() const { return dropped_ > 0; }
  // Whether the events that wait need more than the last record has room for.
  bool EventsNeedMoreThanOneSlot() const;
  // Microseconds of the latest onset added, since the recording began.
  std::uint64_t LatestMicros() const { return latestMicros_; }

 private:
  struct Annotation {
    std::uint64_t units;  // onset from the start of the file
    std::string list;     // its whole time-stamped annotation list
    std::uint64_t order;  // the order it came in
  };
  // Moves waiting annotations with an onset before ends into slot while they fit below
  // limit bytes, events first, and writes them in the order they came.
  void Fill(std::string& slot, std::size_t limit, std::uint64_t ends);

  const std::uint32_t startUnits_;
  std::deque<Annotation> lines_;
  std::deque<Annotation> events_;
  std::size_t lineBytes_ = 0;
  std::size_t eventBytes_ = 0;
  std::uint64_t added_ = 0;
  std::uint64_t dropped_ = 0;
  std::uint64_t latestMicros_ = 0;
};

// "+12.3456", "+7.5", "+0": an onset in units of 100 us, without trailing zeros.
std::string EdfOnset(std::uint64_t units);
// text cut to at most limit bytes between two UTF-8 characters, ending in "…" when cut.
std::string CutUtf8(std::string_view text, std::size_t limit);

}  // namespace tamrin::record
