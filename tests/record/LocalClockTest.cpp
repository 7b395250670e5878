#include <gtest/gtest.h>

#include <chrono>

#include "TimeZone.h"
#include "record/LocalTime.h"

namespace tamrin::test {
namespace {

// Windows' calendar has no offset of its own: the rows' offset comes from the local
// calendar against UTC, east and west of Greenwich and off the whole hour. (Summer time
// from TZ is not checked here: Wine's C library applies none; RowTimes checks it on Linux.)
TEST(LocalClock, RowTimesCarryTheOffsetOfTheirZone) {
  const struct {
    const char* zone;
    std::int64_t utcSeconds;
    const char* shown;
  } cases[] = {
      {"CET-1CEST", 1768478400, "2026-01-15T13:00:00.250+01:00"},  // 2026-01-15 12:00 UTC
      {"EST5EDT", 1768478400, "2026-01-15T07:00:00.250-05:00"},
      {"IST-5:30", 1768478400, "2026-01-15T17:30:00.250+05:30"},
  };
  for (const auto& each : cases) {
    const ScopedTimeZone zone(each.zone);
    const record::WallClock::time_point time{std::chrono::seconds(each.utcSeconds) +
                                             std::chrono::milliseconds(250)};
    EXPECT_EQ(record::IsoLocalTime(time), each.shown) << each.zone;
  }
}

}  // namespace
}  // namespace tamrin::test
