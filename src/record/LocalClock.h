#pragma once

#include <ctime>

namespace tamrin::record {

// The local calendar time of a second, from the system's time zone, and how far local time
// is then ahead of UTC, in seconds (negative west of Greenwich).
std::tm LocalCalendar(std::time_t second, long* utcOffsetSeconds);

}  // namespace tamrin::record
