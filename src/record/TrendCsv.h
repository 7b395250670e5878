#pragma once

#include <cstddef>
#include <string>

#include "device/TrendHistory.h"
#include "record/LocalTime.h"

namespace tamrin::record {

// The values of a trend history as CSV after RFC 4180, "time,key,value" with CRLF line ends:
// the time in ISO 8601 local time with milliseconds and its offset, as reports.csv has it, and
// the value as the shortest text that reads back as the same float. Given in pieces, so that
// a day of values is never one string; the history must not change between them.
class TrendCsv {
 public:
  explicit TrendCsv(const device::TrendHistory& history) : history_(history) {}

  // The header first, then up to `rows` rows at a time; empty once everything was given.
  std::string Next(std::size_t rows = 4096);

 private:
  const device::TrendHistory& history_;
  bool headerGiven_ = false;
  std::size_t next_ = 0;
  IsoLocalTimes times_;
};

}  // namespace tamrin::record
