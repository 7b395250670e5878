#include "widgets/TrendTraces.h"

#include <algorithm>

namespace tamrin::widgets {

namespace {

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

}  // namespace

void TrendTraces::Follow(const std::vector<device::TrendKey>& keys) {
  traceOfKey_.fill(kNoTrace);
  traces_.assign(keys.size(), {});
  spans_.assign(keys.size(), std::nullopt);
  for (std::size_t i = 0; i < keys.size(); ++i)
    traceOfKey_[static_cast<std::size_t>(keys[i])] = static_cast<int>(i);
}

std::int64_t TrendTraces::ColumnOf(device::WallMillis time) const {
  return FloorDiv(time, msPerColumn_);
}

std::size_t TrendTraces::Slot(std::int64_t column) const {
  const std::int64_t slot = column % width_;
  return static_cast<std::size_t>(slot < 0 ? slot + width_ : slot);
}

void TrendTraces::Gather(const device::TrendHistory& history, std::int64_t msPerColumn,
                         std::int64_t right, int width) {
  msPerColumn_ = std::max<std::int64_t>(msPerColumn, 1);
  right_ = right;
  width_ = std::max(width, 1);
  for (Trace& trace : traces_) {
    trace.ring.assign(static_cast<std::size_t>(width_), {});
    trace.lastColumn = kNone;
  }
  spans_.assign(traces_.size(), std::nullopt);
  Take(history, Left());
  FindBefore(history);
}

void TrendTraces::FindBefore(const device::TrendHistory& history) {
  std::size_t missing = traces_.size();
  for (Trace& trace : traces_)
    trace.beforeColumn = kNone;
  // A line runs in from at most a gap before the edge, and a dot from the column before it.
  const device::WallMillis edge = Left() * msPerColumn_;
  const device::WallMillis reach = std::min(edge - kGapMs, edge - msPerColumn_);
  for (std::size_t index = history.FirstAtOrAfter(edge); index > 0 && missing > 0; --index) {
    const device::TrendPoint point = history.Point(index - 1);
    if (point.time < reach) break;
    const int held = traceOfKey_[static_cast<std::size_t>(point.key)];
    if (held == kNoTrace) continue;
    Trace& trace = traces_[static_cast<std::size_t>(held)];
    if (trace.beforeColumn != kNone) continue;
    trace.beforeColumn = ColumnOf(point.time);
    trace.before = {point.value, point.value, point.value, point.value, point.time, point.time, 1};
    --missing;
  }
}

void TrendTraces::Advance(const device::TrendHistory& history, std::int64_t right,
                          std::int64_t from) {
  // The newest column with values of those that leave on the left is where the line now
  // runs in from.
  for (Trace& trace : traces_) {
    for (std::int64_t column = std::min(right - width_, right_); column >= Left(); --column) {
      const TraceColumn& held = trace.ring[Slot(column)];
      if (held.count == 0) continue;
      trace.before = held;
      trace.beforeColumn = column;
      break;
    }
  }
  // The columns that come in on the right take the slots of those that leave on the left.
  Clear(std::max(right_ + 1, right - width_ + 1), right);
  right_ = std::max(right_, right);
  from = std::max(from, Left());
  Clear(from, right_);
  // A trace whose last values were cleared has its last column before `from`, if any.
  for (Trace& trace : traces_) {
    if (trace.lastColumn < from && trace.lastColumn >= Left()) continue;
    trace.lastColumn = kNone;
    for (std::int64_t column = from - 1; column >= Left(); --column) {
      if (trace.ring[Slot(column)].count == 0) continue;
      trace.lastColumn = column;
      break;
    }
  }
  Take(history, from);
}

void TrendTraces::Clear(std::int64_t from, std::int64_t to) {
  if (to - from + 1 >= width_) {
    spans_.assign(traces_.size(), std::nullopt);
    for (Trace& trace : traces_)
      std::fill(trace.ring.begin(), trace.ring.end(), TraceColumn{});
    return;
  }
  for (std::size_t index = 0; index < traces_.size(); ++index) {
    Trace& trace = traces_[index];
    std::optional<Span>& span = spans_[index];
    for (std::int64_t column = from; column <= to; ++column) {
      TraceColumn& held = trace.ring[Slot(column)];
      // A span that loses its lowest or highest value is worked out again when next asked.
      if (span && held.count > 0) {
        span->count -= held.count;
        if (held.low <= span->low || held.high >= span->high) span.reset();
      }
      held = {};
    }
  }
}

void TrendTraces::Take(const device::TrendHistory& history, std::int64_t from) {
  const std::size_t first = history.FirstAtOrAfter(from * msPerColumn_);
  const std::size_t end = history.FirstAtOrAfter((right_ + 1) * msPerColumn_);
  history.ForEach(first, end, [&](const device::TrendPoint& point) {
    const int index = traceOfKey_[static_cast<std::size_t>(point.key)];
    if (index == kNoTrace) return;
    Trace& trace = traces_[static_cast<std::size_t>(index)];
    const std::int64_t column = ColumnOf(point.time);
    TraceColumn& held = trace.ring[Slot(column)];
    if (held.count == 0) {
      held = {point.value, point.value, point.value, point.value, point.time, point.time, 0};
    } else {
      held.low = std::min(held.low, point.value);
      held.high = std::max(held.high, point.value);
      held.last = point.value;
      held.lastTime = point.time;
    }
    ++held.count;
    trace.lastColumn = std::max(trace.lastColumn, column);
    if (std::optional<Span>& span = spans_[static_cast<std::size_t>(index)]) {
      span->low = span->count == 0 ? point.value : std::min(span->low, point.value);
      span->high = span->count == 0 ? point.value : std::max(span->high, point.value);
      ++span->count;
    }
  });
}

const TraceColumn* TrendTraces::At(std::size_t trace, std::int64_t column) const {
  if (column < Left() || column > right_) return nullptr;
  const TraceColumn& held = traces_[trace].ring[Slot(column)];
  return held.count > 0 ? &held : nullptr;
}

const TraceColumn* TrendTraces::Before(std::size_t trace) const {
  return traces_[trace].beforeColumn == kNone ? nullptr : &traces_[trace].before;
}

const TrendTraces::Span& TrendTraces::Summary(std::size_t trace) const {
  std::optional<Span>& span = spans_[trace];
  if (span) return *span;
  span.emplace();
  for (const TraceColumn& held : traces_[trace].ring) {
    if (held.count == 0) continue;
    span->low = span->count == 0 ? held.low : std::min(span->low, held.low);
    span->high = span->count == 0 ? held.high : std::max(span->high, held.high);
    span->count += held.count;
  }
  return *span;
}

std::optional<std::pair<float, float>> TrendTraces::Range(std::size_t trace) const {
  const Span& span = Summary(trace);
  if (span.count == 0) return std::nullopt;
  return std::pair{span.low, span.high};
}

std::optional<float> TrendTraces::Latest(std::size_t trace) const {
  const TraceColumn* held = At(trace, traces_[trace].lastColumn);
  if (held == nullptr) return std::nullopt;
  return held->last;
}

}  // namespace tamrin::widgets
