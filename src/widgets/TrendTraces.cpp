#include "widgets/TrendTraces.h"

#include <algorithm>

namespace tamrin::widgets {

void TrendTraces::Follow(const std::vector<device::TrendKey>& keys) {
  traceOfKey_.fill(kNoTrace);
  traces_.assign(keys.size(), {});
  for (std::size_t i = 0; i < keys.size(); ++i)
    traceOfKey_[static_cast<std::size_t>(keys[i])] = static_cast<int>(i);
}

void TrendTraces::Gather(const device::TrendHistory& history, device::WallMillis from,
                         device::WallMillis to, int width) {
  const auto columns = static_cast<std::size_t>(std::max(width, 1));
  for (Trace& trace : traces_) {
    trace.columns.assign(columns, {});
    trace.count = 0;
  }
  const device::WallMillis span = std::max<device::WallMillis>(to - from, 1);
  const std::size_t first = history.FirstAtOrAfter(from);
  const std::size_t end = history.FirstAtOrAfter(to + 1);
  history.ForEach(first, end, [&](const device::TrendPoint& point) {
    const int index = traceOfKey_[static_cast<std::size_t>(point.key)];
    if (index == kNoTrace) return;
    Trace& trace = traces_[static_cast<std::size_t>(index)];
    const auto column = static_cast<std::size_t>(
        (point.time - from) * static_cast<device::WallMillis>(columns - 1) / span);
    TraceColumn& held = trace.columns[column];
    if (held.count == 0) {
      held = {point.value, point.value, point.value, point.value, point.time, point.time, 0};
    } else {
      held.low = std::min(held.low, point.value);
      held.high = std::max(held.high, point.value);
      held.last = point.value;
      held.lastTime = point.time;
    }
    ++held.count;
    if (trace.count == 0) {
      trace.low = trace.high = point.value;
    } else {
      trace.low = std::min(trace.low, point.value);
      trace.high = std::max(trace.high, point.value);
    }
    trace.latest = point.value;
    ++trace.count;
  });
}

std::optional<std::pair<float, float>> TrendTraces::Range(std::size_t trace) const {
  if (traces_[trace].count == 0) return std::nullopt;
  return std::pair{traces_[trace].low, traces_[trace].high};
}

std::optional<float> TrendTraces::Latest(std::size_t trace) const {
  if (traces_[trace].count == 0) return std::nullopt;
  return traces_[trace].latest;
}

}  // namespace tamrin::widgets
