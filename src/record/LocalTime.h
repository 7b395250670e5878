#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace tamrin::record {

using WallClock = std::chrono::system_clock;

// "2026-12-24T11:02:03.456+01:00": ISO 8601 local time with milliseconds and its offset, with
// its seconds too where it has them ("+00:20:30").
std::string IsoLocalTime(WallClock::time_point time);

// The same text for a run of moments close together, as a recording's rows come: the
// calendar part is worked out once per second, only the milliseconds for each row.
class IsoLocalTimes {
 public:
  std::string Of(WallClock::time_point time);

 private:
  std::time_t second_ = -1;
  std::string date_;    // "2026-12-24T11:02:03."
  std::string offset_;  // "+01:00"
};

// "2026-12-24_11-02-03": the name of a recording's folder, from its local start time.
std::string FolderName(WallClock::time_point time);

// The local calendar time of a moment.
struct LocalTime {
  int year, month, day, hour, minute, second;
  int micros;
};
LocalTime ToLocal(WallClock::time_point time);

}  // namespace tamrin::record
