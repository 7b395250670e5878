#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/TrendHistory.h"

namespace tamrin::widgets {

// What one pixel column of a trace holds: the first, lowest, highest and last value that
// falls in it, and when the first and the last came. Drawn through these four, a trace
// with thousands of values to a column looks as it would drawn value by value.
struct TraceColumn {
  float first = 0;
  float low = 0;
  float high = 0;
  float last = 0;
  device::WallMillis firstTime = 0;
  device::WallMillis lastTime = 0;
  std::uint32_t count = 0;
};

// The values of a time span gathered into pixel columns, one trace per followed key, in one
// pass over the history however many keys are followed.
class TrendTraces {
 public:
  // Which trace each key goes to; keys without one are passed over.
  void Follow(const std::vector<device::TrendKey>& keys);
  // Gathers [from, to] into `width` columns.
  void Gather(const device::TrendHistory& history, device::WallMillis from, device::WallMillis to,
              int width);

  std::size_t Traces() const { return traces_.size(); }
  const std::vector<TraceColumn>& Columns(std::size_t trace) const {
    return traces_[trace].columns;
  }
  // The values of a trace in the span, and their lowest and highest.
  std::size_t Count(std::size_t trace) const { return traces_[trace].count; }
  std::optional<std::pair<float, float>> Range(std::size_t trace) const;
  // The newest value of a trace in the span.
  std::optional<float> Latest(std::size_t trace) const;

 private:
  struct Trace {
    std::vector<TraceColumn> columns;
    std::size_t count = 0;
    float low = 0;
    float high = 0;
    float latest = 0;
  };
  static constexpr int kNoTrace = -1;
  std::array<int, device::kTrendKeyCount> traceOfKey_{};
  std::vector<Trace> traces_;
};

}  // namespace tamrin::widgets
