#include "record/EdfAnnotations.h"

#include <algorithm>
#include <vector>

namespace tamrin::record {

namespace {

constexpr std::uint64_t kMicrosPerUnit = 100;
constexpr std::uint64_t kUnitsPerSecond = 10'000;
constexpr char kSeparator = '\x14';  // ends an onset, and every text after it
constexpr char kEnd = '\0';          // ends one time-stamped annotation list
constexpr std::string_view kEllipsis = "\u2026";
constexpr char kDurationMark = '\x15';  // between an onset and its duration
// Room kept in the last record for the count of lines left out.
constexpr std::size_t kDroppedNoteBytes = 64;
// The most a record's time-keeping annotation takes: "+" and 11 digits, "\x14\x14\0".
constexpr std::size_t kTimeKeepingBytes = 16;

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

std::string DroppedNote(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " line is" : " lines are") + " in reports.csv only";
}

}  // namespace

std::string EdfOnset(std::uint64_t units) {
  std::string onset = "+";
  onset += std::to_string(units / kUnitsPerSecond);
  std::uint64_t fraction = units % kUnitsPerSecond;
  if (fraction == 0) return onset;
  int digits = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  const std::string shown = std::to_string(fraction);
  return onset + "." + std::string(static_cast<std::size_t>(digits) - shown.size(), '0') + shown;
}

std::string CutUtf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit - kEllipsis.size();
  while (end > 0 && IsContinuationByte(text[end]))
    --end;
  return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

void EdfAnnotations::Add(std::uint64_t micros, std::string_view utf8, AnnotationKind kind,
                         std::uint64_t durationMicros) {
  // An empty text would read as a record's time-keeping annotation.
  if (utf8.empty()) return;
  latestMicros_ = std::max(latestMicros_, micros);
  const std::uint64_t units = startUnits_ + micros / kMicrosPerUnit;
  std::string list = EdfOnset(units);
  if (durationMicros > 0)
    list += kDurationMark + EdfOnset(durationMicros / kMicrosPerUnit).substr(1);
  list += kSeparator + CutUtf8(utf8, kMostTextBytes) + kSeparator + kEnd;
  if (kind == AnnotationKind::kEvent) {
    eventBytes_ += list.size();
    events_.push_back({units, std::move(list), added_++});
    return;
  }
  if (lineBytes_ + list.size() > kMostWaitingBytes) {
    ++dropped_;
    return;
  }
  lineBytes_ += list.size();
  lines_.push_back({units, std::move(list), added_++});
}

bool EdfAnnotations::EventsNeedMoreThanOneSlot() const {
  return eventBytes_ > kSlotBytes - kTimeKeepingBytes - kDroppedNoteBytes;
}

std::string EdfAnnotations::Slot(std::int64_t record, bool last) {
  const std::uint64_t begins = static_cast<std::uint64_t>(record) * kUnitsPerSecond + startUnits_;
  const std::uint64_t ends = begins + kUnitsPerSecond;
  const std::string onset = EdfOnset(begins);
  const std::string timeKeeping = onset + kSeparator + kSeparator + kEnd;
  std::string slot = timeKeeping;
  slot.reserve(kSlotBytes);
  if (!last) {
    Fill(slot, kSlotBytes, ends);
  } else {
    // The last record takes all that waits if it can; otherwise it keeps room for the count.
    const std::deque<Annotation> lines = lines_;
    const std::deque<Annotation> events = events_;
    const std::size_t lineBytes = lineBytes_;
    const std::size_t eventBytes = eventBytes_;
    Fill(slot, kSlotBytes, ends);
    if (!lines_.empty() || dropped_ > 0) {
      lines_ = lines;
      events_ = events;
      lineBytes_ = lineBytes;
      eventBytes_ = eventBytes;
      slot = timeKeeping;
      Fill(slot, kSlotBytes - kDroppedNoteBytes, ends);
      dropped_ += lines_.size();
      lines_.clear();
      lineBytes_ = 0;
      slot += onset + kSeparator + DroppedNote(dropped_) + kSeparator + kEnd;
    }
  }
  slot.resize(kSlotBytes, kEnd);
  return slot;
}

void EdfAnnotations::Fill(std::string& slot, std::size_t limit, std::uint64_t ends) {
  // An annotation waits for the data to reach it: readers drop one after the file's end.
  std::vector<Annotation> taken;
  std::size_t size = slot.size();
  const auto take = [&](std::deque<Annotation>& waiting, std::size_t& bytes) {
    while (!waiting.empty() && waiting.front().units < ends &&
           size + waiting.front().list.size() <= limit) {
      size += waiting.front().list.size();
      bytes -= waiting.front().list.size();
      taken.push_back(std::move(waiting.front()));
      waiting.pop_front();
    }
    return waiting.empty() || waiting.front().units >= ends;
  };
  // The chip's lines get what room the operator's events leave.
  if (take(events_, eventBytes_)) take(lines_, lineBytes_);
  std::sort(taken.begin(), taken.end(),
            [](const Annotation& a, const Annotation& b) { return a.order < b.order; });
  for (const Annotation& annotation : taken)
    slot += annotation.list;
}

}  // namespace tamrin::record
