#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "device/TrendHistory.h"

namespace tamrin::widgets {

// What one pixel column of a trace holds: the first, lowest, highest and last value that
// falls in it, and when the first and the last came. Drawn through these four, a trace with
// thousands of values to a column looks as it would drawn value by value.
struct TraceColumn {
  float first = 0;
  float low = 0;
  float high = 0;
  float last = 0;
  device::WallMillis firstTime = 0;
  device::WallMillis lastTime = 0;
  std::uint32_t count = 0;
};

// The values of the shown span gathered into pixel columns, one trace per followed key, in
// one pass over the history however many keys are followed. Columns are counted from 1970 in
// whole milliseconds each, so a column keeps its values while the span moves on: moving right
// forgets the columns that leave on the left and gathers only what came since.
class TrendTraces {
 public:
  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

  // Which trace each key goes to; keys without one are passed over.
  void Follow(const std::vector<device::TrendKey>& keys);

  // The columns [right - width + 1, right], each msPerColumn long, gathered anew.
  void Gather(const device::TrendHistory& history, std::int64_t msPerColumn, std::int64_t right,
              int width);
  // Moves the right edge to `right` (at least the current one) and gathers again from the
  // column `from` on, where values came since the last gathering.
  void Advance(const device::TrendHistory& history, std::int64_t right, std::int64_t from);

  // How long a trace may go without values before its line breaks.
  static constexpr device::WallMillis kGapMs = 60'000;

  std::int64_t Right() const { return right_; }
  std::int64_t Left() const { return right_ - width_ + 1; }
  int Width() const { return width_; }
  // The column of a moment.
  std::int64_t ColumnOf(device::WallMillis time) const;

  std::size_t Traces() const { return traces_.size(); }
  // A column of a trace; nothing outside the span or without values.
  const TraceColumn* At(std::size_t trace, std::int64_t column) const;
  // The last column of a trace with values, kNone without.
  std::int64_t LastColumn(std::size_t trace) const { return traces_[trace].lastColumn; }
  // The last values of a trace before the span's left edge, whose line runs into the span;
  // nothing when none came within a gap's length of it.
  const TraceColumn* Before(std::size_t trace) const;
  std::int64_t BeforeColumn(std::size_t trace) const { return traces_[trace].beforeColumn; }
  // The values of a trace in the span, and their lowest and highest.
  std::size_t Count(std::size_t trace) const { return Summary(trace).count; }
  std::optional<std::pair<float, float>> Range(std::size_t trace) const;
  std::optional<float> Latest(std::size_t trace) const;

 private:
  struct Trace {
    std::vector<TraceColumn> ring;  // column c at c mod width
    std::int64_t lastColumn = kNone;
    TraceColumn before;
    std::int64_t beforeColumn = kNone;
  };
  struct Span {
    std::size_t count = 0;
    float low = 0;
    float high = 0;
  };
  // Worked out once after each gathering, when first asked.
  const Span& Summary(std::size_t trace) const;
  std::size_t Slot(std::int64_t column) const;
  void Clear(std::int64_t from, std::int64_t to);
  void Take(const device::TrendHistory& history, std::int64_t from);
  // Finds each trace's last values before the left edge in the history.
  void FindBefore(const device::TrendHistory& history);

  static constexpr int kNoTrace = -1;
  std::array<int, device::kTrendKeyCount> traceOfKey_{};
  std::vector<Trace> traces_;
  mutable std::vector<std::optional<Span>> spans_;
  std::int64_t msPerColumn_ = 1;
  std::int64_t right_ = 0;
  int width_ = 1;
};

}  // namespace tamrin::widgets
