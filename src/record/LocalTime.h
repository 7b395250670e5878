#pragma once

#include <chrono>
#include <string>

namespace tamrin::record {

using WallClock = std::chrono::system_clock;

// "2026-12-24T11:02:03.456+01:00": ISO 8601 local time with milliseconds and its offset.
std::string IsoLocalTime(WallClock::time_point time);

// "2026-12-24_11-02-03": the name of a recording's folder, from its local start time.
std::string FolderName(WallClock::time_point time);

// The local calendar time of a moment.
struct LocalTime {
  int year, month, day, hour, minute, second;
  int micros;
};
LocalTime ToLocal(WallClock::time_point time);

}  // namespace tamrin::record
