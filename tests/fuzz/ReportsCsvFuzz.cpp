// Arbitrary bytes as a recording's reports.csv, read as the report reads it, row by row: it
// reads them or says why not, and what it keeps for the page is always drawable (finite
// times and values, beats at rates a heart has, in time order per row as they came).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Invariant.h"
#include "report/ReportsCsv.h"

namespace {

using tamrin::fuzz::Broken;
using tamrin::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tamrin::Result<tamrin::report::ReportsTable> read = tamrin::report::ReadReportsCsv(text);
  if (!read) {
    Check(!read.Reason().empty(), "a refusal without its reason");
    return 0;
  }
  const tamrin::report::ReportsTable& table = *read;
  for (const tamrin::analysis::Beat& beat : table.beats) {
    Check(std::isfinite(beat.timeSeconds), "a beat at no time");
    // 20 to 300 beats a minute.
    Check(beat.rrMs >= 200 && beat.rrMs <= 3000, "a beat's interval no heart has");
  }
  for (const tamrin::report::TrendEnvelope& trend : table.trends) {
    Check(trend.Buckets().size() <= tamrin::report::TrendEnvelope::kMostBuckets,
          "a trend past its bound");
    for (const tamrin::report::TrendPoint& point : trend.Points()) {
      Check(std::isfinite(point.seconds) && std::isfinite(point.value), "a trend not drawable");
    }
  }
  Check(table.withoutRate >= 0 && table.damagedRows >= 0, "a negative count");
  if (table.lastSeconds) Check(std::isfinite(*table.lastSeconds), "a last row at no time");
  for (const auto& [segment, figures] : table.segmentFigures) {
    Check(segment >= 0, "a segment before the recording");
    static_cast<void>(figures);
  }
  return 0;
}
