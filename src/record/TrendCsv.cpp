#include "record/TrendCsv.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "record/ReportRows.h"

namespace tamrin::record {

std::string TrendCsv::Next(std::size_t rows) {
  std::string text;
  if (!headerGiven_) {
    headerGiven_ = true;
    text = "time,key,value\r\n";
  }
  const std::size_t end = std::min(history_.Count(), next_ + rows);
  history_.ForEach(next_, end, [&](const device::TrendPoint& point) {
    char value[32];
    const auto written = std::to_chars(value, value + sizeof value, point.value);
    text += CsvField(times_.Of(WallClock::time_point(std::chrono::milliseconds(point.time))));
    text += ',';
    text += CsvField(device::TrendKeyName(point.key));
    text += ',';
    // A number is never taken for a formula, "-12" included: it goes as it is.
    text.append(value, written.ptr);
    text += "\r\n";
  });
  next_ = end;
  return text;
}

}  // namespace tamrin::record
