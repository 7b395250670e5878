#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrin::device {

// The report keys that the chip sends with a number, and the rate of the beats the console
// finds in the raw signal, as the byte a kept value stores.
enum class TrendKey : std::uint8_t {
  kBeatRate,          // "IHR"
  kHeartRate,         // "HR"
  kSdnn,              // "SD"
  kHighFrequency,     // "HF"
  kLowFrequency,      // "LF"
  kTotalPower,        // "TP"
  kVeryLowFrequency,  // "VL"
  kWindowLength,      // "WL"
  kSignalRate,        // "HR (signal)": 60000 / the interval in ms from the beat before
  // The signal's beats over the last five minutes, as the report measures a segment.
  kSignalRmssd,  // "RMSSD 5 min (ms)"
  kSignalSdnn,   // "SDNN 5 min (ms)"
  kSignalLfHf,   // "LF/HF 5 min"
};
inline constexpr std::size_t kTrendKeyCount = 12;

// The trend key of a report line's key; never one of the signal's, which no line carries.
std::optional<TrendKey> TrendKeyOf(std::string_view key);
std::string_view TrendKeyName(TrendKey key);

// A moment on the wall clock as the window hands it in: milliseconds since 1970-01-01 UTC.
using WallMillis = std::int64_t;

struct TrendPoint {
  WallMillis time = 0;
  TrendKey key = TrendKey::kBeatRate;
  float value = 0;

  friend bool operator==(const TrendPoint&, const TrendPoint&) = default;
};

// Something the operator did: "Start", "INIT", "Reset".
struct TrendMark {
  WallMillis time = 0;
  std::string name;

  friend bool operator==(const TrendMark&, const TrendMark&) = default;
};

// The values of the chip's numeric report lines and the operator's marks, from the console's
// start until it closes: Reset and reconnects leave it alone. Times never run back, so that
// the history stays in time order. A clock set back by a few seconds at most (a correction)
// holds at the last time kept until it passes it; one set back further starts a new stretch
// there, marked "Clock set back", in which time runs on from the last moment kept as the clock
// runs, so that the trends keep moving as they do after a clock set forward.
//
// Bounded: a value takes 9 bytes (a 32-bit time offset from its block's start, a float and
// the key byte), in blocks of 65536 allocated as they fill. At most 128 blocks, 8,388,608
// values (75.5 MB): 26 hours of the virtual chip's flood (89.5 numeric lines a second at the
// full line rate of 1920 bytes a second), months at the chip's own pace. Past that the
// oldest block goes whole, and its values are counted in Dropped(). Marks come from the
// operator's hands and are bounded the same way, by count.
class TrendHistory {
 public:
  static constexpr std::size_t kBlockPoints = std::size_t{1} << 16;
  static constexpr std::size_t kMaxBlocks = 128;
  static constexpr std::size_t kMaxPoints = kBlockPoints * kMaxBlocks;
  static constexpr std::size_t kMaxMarks = std::size_t{1} << 16;

  static constexpr WallMillis kLongestCorrectionMs = 5'000;
  static constexpr std::string_view kClockSetBack = "Clock set back";

  // The time given to what comes next, from the wall clock's time.
  void SetNow(WallMillis now);
  WallMillis Now() const { return now_; }

  // A completed report line: its value is kept when its key is one of the trend keys and its
  // value, as a label shows it, is a finite number; with such a key and any other value it is
  // counted as skipped. Other lines leave the history as it is.
  void TakeLine(std::string_view line);
  // A beat found in the raw signal, its interval from the one before in ms: its rate is kept
  // to a tenth of a beat a minute (none without an interval).
  void TakeSignalBeat(std::uint32_t intervalMs);
  // The rolling measures after a beat of the signal, each kept when there is one: the times
  // to a tenth of a millisecond, LF/HF to a hundredth.
  void TakeSignalMeasures(std::optional<double> rmssdMs, std::optional<double> sdnnMs,
                          std::optional<double> lowToHigh);
  void Mark(std::string_view name);

  // Values kept, oldest first.
  std::size_t Count() const { return count_; }
  TrendPoint Point(std::size_t index) const;
  // The index of the first value at or after a time; Count() when there is none.
  std::size_t FirstAtOrAfter(WallMillis time) const;
  // Calls visit(point) for the values with index in [from, to), in order.
  template <typename Visit>
  void ForEach(std::size_t from, std::size_t to, Visit&& visit) const;
  std::uint64_t Dropped() const { return dropped_; }
  std::uint64_t Skipped(TrendKey key) const { return skipped_[static_cast<std::size_t>(key)]; }

  const std::deque<TrendMark>& Marks() const { return marks_; }
  std::uint64_t DroppedMarks() const { return droppedMarks_; }

  // The first and the last moment the history holds anything of, while it holds something.
  std::optional<WallMillis> First() const;
  std::optional<WallMillis> Last() const;

  // Moves with every change: a view that has shown this number has nothing new to show.
  std::uint64_t Version() const { return version_; }

 private:
  struct Block {
    WallMillis base = 0;
    std::uint64_t first = 0;  // the index of its first value since the console started
    std::vector<std::uint32_t> offsets;
    std::vector<float> values;
    std::vector<std::uint8_t> keys;

    std::size_t Size() const { return offsets.size(); }
    TrendPoint At(std::size_t slot) const {
      return {base + offsets[slot], static_cast<TrendKey>(keys[slot]), values[slot]};
    }
  };

  void Store(TrendKey key, float value);
  // The block that has room for a value at now_, made or recycled when there is none.
  Block& BlockForNow();
  // The block and slot of a value's index.
  std::pair<std::size_t, std::size_t> Locate(std::size_t index) const;

  WallMillis now_ = 0;
  // What the stretches since clocks set back add to the wall clock's time.
  WallMillis shift_ = 0;
  std::deque<Block> blocks_;
  std::size_t count_ = 0;
  std::uint64_t dropped_ = 0;
  std::array<std::uint64_t, kTrendKeyCount> skipped_{};
  std::deque<TrendMark> marks_;
  std::uint64_t droppedMarks_ = 0;
  std::uint64_t version_ = 0;
};

template <typename Visit>
void TrendHistory::ForEach(std::size_t from, std::size_t to, Visit&& visit) const {
  if (from >= to) return;
  auto [block, slot] = Locate(from);
  for (std::size_t left = to - from; left > 0 && block < blocks_.size(); ++block, slot = 0) {
    const Block& held = blocks_[block];
    for (; slot < held.Size() && left > 0; ++slot, --left)
      visit(held.At(slot));
  }
}

}  // namespace tamrin::device
