#include "record/LocalTime.h"

#include <cstdio>
#include <ctime>

#include "record/RecordFile.h"

namespace tamrin::record {

namespace {

std::tm LocalTm(WallClock::time_point time, long* utcOffsetSeconds = nullptr) {
  long offset = 0;
  const std::tm local = LocalCalendar(WallClock::to_time_t(time), &offset);
  if (utcOffsetSeconds != nullptr) *utcOffsetSeconds = offset;
  return local;
}

int MicrosOf(WallClock::time_point time) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
  return static_cast<int>(((micros % 1000000) + 1000000) % 1000000);
}

}  // namespace

LocalTime ToLocal(WallClock::time_point time) {
  const std::tm tm = LocalTm(time);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,    tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     MicrosOf(time)};
}

std::string IsoLocalTime(WallClock::time_point time) {
  return IsoLocalTimes().Of(time);
}

std::string IsoLocalTimes::Of(WallClock::time_point time) {
  // The offset changes only on a whole second, so it goes with the second's calendar part.
  if (const std::time_t second = WallClock::to_time_t(time); second != second_) {
    long offsetSeconds = 0;
    const std::tm tm = LocalTm(time, &offsetSeconds);
    const long offsetAbs = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    date_ = text;
    // Historic zones (Monrovia before 1972) are seconds off a minute: they are kept, so that
    // the time less its offset is UTC to the second.
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offsetSeconds < 0 ? '-' : '+',
                  offsetAbs / 3600, offsetAbs / 60 % 60);
    if (offsetAbs % 60 != 0) {
      std::snprintf(text + 6, sizeof text - 6, ":%02ld", offsetAbs % 60);
    }
    offset_ = text;
    second_ = second;
  }
  const int millis = MicrosOf(time) / 1000;
  std::string result = date_;
  result += static_cast<char>('0' + millis / 100);
  result += static_cast<char>('0' + millis / 10 % 10);
  result += static_cast<char>('0' + millis % 10);
  result += offset_;
  return result;
}

std::string FolderName(WallClock::time_point time) {
  const std::tm tm = LocalTm(time);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace tamrin::record
