#include "record/EdfAnnotations.h"

#include <algorithm>

namespace tamrin::record {

namespace {

constexpr std::uint64_t kMicrosPerUnit = 100;
constexpr std::uint64_t kUnitsPerSecond = 10'000;
constexpr char kSeparator = '\x14';  // ends an onset, and every text after it
constexpr char kEnd = '\0';          // ends one time-stamped annotation list
constexpr std::string_view kEllipsis = "\u2026";
// Room kept in the last record for the count of lines left out.
constexpr std::size_t kDroppedNoteBytes = 64;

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

void EdfAnnotations::Add(std::uint64_t micros, std::string_view utf8) {
  // An empty text would read as a record's time-keeping annotation.
  if (utf8.empty()) return;
  latestMicros_ = std::max(latestMicros_, micros);
  std::string text = CutUtf8(utf8, kMostTextBytes);
  if (waitingBytes_ + text.size() > kMostWaitingBytes) {
    ++dropped_;
    return;
  }
  waitingBytes_ += text.size();
  waiting_.push_back({startUnits_ + micros / kMicrosPerUnit, std::move(text)});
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
    const std::deque<Annotation> waiting = waiting_;
    const std::size_t waitingBytes = waitingBytes_;
    Fill(slot, kSlotBytes, ends);
    if (!waiting_.empty() || dropped_ > 0) {
      waiting_ = waiting;
      waitingBytes_ = waitingBytes;
      slot = timeKeeping;
      Fill(slot, kSlotBytes - kDroppedNoteBytes, ends);
      dropped_ += waiting_.size();
      waiting_.clear();
      waitingBytes_ = 0;
      slot += onset + kSeparator + DroppedNote(dropped_) + kSeparator + kEnd;
    }
  }
  slot.resize(kSlotBytes, kEnd);
  return slot;
}

void EdfAnnotations::Fill(std::string& slot, std::size_t limit, std::uint64_t ends) {
  // An annotation waits for the data to reach it: readers drop one after the file's end.
  while (!waiting_.empty() && waiting_.front().units < ends) {
    // Annotations with one onset share one list: "+onset\x14text\x14text\x14\0".
    const std::uint64_t units = waiting_.front().units;
    const std::string onset = EdfOnset(units);
    std::string list = onset + kSeparator;
    std::size_t taken = 0;
    while (taken < waiting_.size() && waiting_[taken].units == units &&
           slot.size() + list.size() + waiting_[taken].text.size() + 2 <= limit) {
      list += waiting_[taken].text + kSeparator;
      ++taken;
    }
    if (taken == 0) return;
    slot += list + kEnd;
    for (; taken > 0; --taken) {
      waitingBytes_ -= waiting_.front().text.size();
      waiting_.pop_front();
    }
  }
}

}  // namespace tamrin::record
