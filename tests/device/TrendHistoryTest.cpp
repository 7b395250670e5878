#include <gtest/gtest.h>

#include "Printable.h"

#include <optional>
#include <string>
#include <vector>

#include "device/LinkCounters.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"
#include "device/TrendHistory.h"

namespace tamrin::device {
namespace {

using test::Printable;

struct LineCase {
  std::string line;
  std::optional<TrendKey> key;  // the key it is kept or skipped under; none: not a trend line
  std::optional<float> value;   // kept with this value; none: skipped
};

void PrintTo(const LineCase& c, std::ostream* out) {
  *out << Printable(c.line);
}

class TrendLine : public ::testing::TestWithParam<LineCase> {};

// Each line through the real receive path, as the chip sends it.
TEST_P(TrendLine, IsKeptSkippedOrLeftAlone) {
  LinkCounters counters;
  ReceiveState state(counters);
  state.trends.SetNow(1'700'000'000'123);
  DecodeChunk(GetParam().line + "\r", state);
  const TrendHistory& trends = state.trends;
  std::uint64_t skipped = 0;
  for (std::size_t key = 0; key < kTrendKeyCount; ++key)
    skipped += trends.Skipped(static_cast<TrendKey>(key));
  if (!GetParam().key) {
    EXPECT_EQ(trends.Count(), 0u);
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(trends.Version(), 0u) << "a view would draw again for nothing";
    return;
  }
  if (GetParam().value) {
    ASSERT_EQ(trends.Count(), 1u);
    EXPECT_EQ(trends.Point(0), (TrendPoint{1'700'000'000'123, *GetParam().key, *GetParam().value}));
    EXPECT_EQ(skipped, 0u);
  } else {
    EXPECT_EQ(trends.Count(), 0u);
    EXPECT_EQ(trends.Skipped(*GetParam().key), 1u);
    EXPECT_EQ(skipped, 1u);
  }
  EXPECT_NE(trends.Version(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TrendLine,
    ::testing::Values(
        // Every trend key, its value as the label shows it: leading zeros and blanks gone.
        LineCase{"IHR=072", TrendKey::kBeatRate, 72}, LineCase{"HR=0071", TrendKey::kHeartRate, 71},
        LineCase{"SD=  45", TrendKey::kSdnn, 45},
        LineCase{"HF=0300", TrendKey::kHighFrequency, 300},
        LineCase{"LF=0.5", TrendKey::kLowFrequency, 0.5f},
        LineCase{"TP=1234", TrendKey::kTotalPower, 1234},
        LineCase{"VL=-12", TrendKey::kVeryLowFrequency, -12},
        LineCase{"WL=1e3", TrendKey::kWindowLength, 1000},
        LineCase{"HR=000", TrendKey::kHeartRate, 0}, LineCase{"HR= 0", TrendKey::kHeartRate, 0},
        // Not a number once the label's rule has run: counted under its key, not kept.
        LineCase{"HR=", TrendKey::kHeartRate, std::nullopt},
        LineCase{"HR", TrendKey::kHeartRate, std::nullopt},
        LineCase{"SD=45 ", TrendKey::kSdnn, std::nullopt},
        LineCase{"SD=4 5", TrendKey::kSdnn, std::nullopt},
        LineCase{"HF=12a", TrendKey::kHighFrequency, std::nullopt},
        LineCase{"HF=+5", TrendKey::kHighFrequency, std::nullopt},
        LineCase{"LF=0x10", TrendKey::kLowFrequency, std::nullopt},
        LineCase{"LF=inf", TrendKey::kLowFrequency, std::nullopt},
        LineCase{"TP=nan", TrendKey::kTotalPower, std::nullopt},
        LineCase{"TP=1e99", TrendKey::kTotalPower, std::nullopt},  // beyond a float
        LineCase{"VL=7=2", TrendKey::kVeryLowFrequency, std::nullopt},
        LineCase{"WL=--", TrendKey::kWindowLength, std::nullopt},
        LineCase{"IHR=\x01", TrendKey::kBeatRate, std::nullopt},
        // Keys the trends do not follow, compared byte for byte.
        LineCase{"hr=72", std::nullopt, std::nullopt}, LineCase{"HR =72", std::nullopt, {}},
        LineCase{"\nHR=72", std::nullopt, {}}, LineCase{"BU=W064 S3 G2", std::nullopt, {}},
        LineCase{"INIT", std::nullopt, {}}, LineCase{"RAW=32", std::nullopt, {}},
        LineCase{"=72", std::nullopt, {}}, LineCase{"", std::nullopt, {}}));

// The history is the session's, not the display's: Reset and a new connection (which starts a
// new line in the receive log) leave it, and every value keeps the time of the chunk that
// completed its line.
TEST(TrendHistory, KeepsTheSessionThroughResetAndReconnects) {
  LinkCounters counters;
  ReceiveState state(counters);
  TrendHistory& trends = state.trends;
  trends.SetNow(1000);
  DecodeChunk("HR=070\rIHR=06", state);
  trends.SetNow(2000);
  trends.Mark("Reset");
  ClearShownLines(state);
  DecodeChunk("8\rSD=x\r", state);
  trends.SetNow(3000);
  state.receiveLog.Append({});  // the port opened again
  DecodeChunk("HF=0300\r", state);
  trends.SetNow(2500);  // the clock set back: the history stays in order
  DecodeChunk("LF=0200\r", state);
  trends.Mark("Start");

  EXPECT_EQ(state.analysis.Count(), 3u) << "Reset emptied the pane of HR=070";
  ASSERT_EQ(trends.Count(), 4u);
  EXPECT_EQ(trends.Point(0), (TrendPoint{1000, TrendKey::kHeartRate, 70}));
  EXPECT_EQ(trends.Point(1), (TrendPoint{2000, TrendKey::kBeatRate, 68}));
  EXPECT_EQ(trends.Point(2), (TrendPoint{3000, TrendKey::kHighFrequency, 300}));
  EXPECT_EQ(trends.Point(3), (TrendPoint{3000, TrendKey::kLowFrequency, 200}));
  EXPECT_EQ(trends.Skipped(TrendKey::kSdnn), 1u);
  EXPECT_EQ(trends.Marks(), (std::deque<TrendMark>{{2000, "Reset"}, {3000, "Start"}}));
  EXPECT_EQ(trends.First(), 1000);
  EXPECT_EQ(trends.Last(), 3000);
  EXPECT_EQ(trends.FirstAtOrAfter(1500), 1u);
  EXPECT_EQ(trends.FirstAtOrAfter(3000), 2u);
  EXPECT_EQ(trends.FirstAtOrAfter(3001), 4u);
}

// The clock jumped ten years ahead and back: the later values do not all take the far
// moment. A clock set back further than a correction starts a marked stretch at the last
// moment kept, in which time moves on as the clock does; a correction of a few seconds holds.
TEST(TrendHistory, AClockSetBackStartsAMarkedStretch) {
  TrendHistory trends;
  const WallMillis start = 1'700'000'000'000;
  const WallMillis ahead = start + WallMillis{10} * 365 * 86'400'000;
  struct Step {
    WallMillis wall;  // the wall clock when the value came
    WallMillis kept;  // the time it is kept at
  };
  const Step steps[] = {
      {start, start},
      {ahead, ahead},                  // set forward: kept as it is
      {ahead + 1'000, ahead + 1'000},  //
      {ahead - 4'000, ahead + 1'000},  // a correction: held
      {start + 2'000, ahead + 1'000},  // set back ten years: a new stretch from there
      {start + 3'000, ahead + 2'000},  // which moves on with the clock
      {start + 2'500, ahead + 2'000},  // a correction within it: held
      {start + 9'000, ahead + 8'000},
      {start - 1'000, ahead + 8'000},  // set back once more
      {start + 1'000, ahead + 10'000},
  };
  for (const Step& step : steps) {
    trends.SetNow(step.wall);
    trends.TakeLine("HR=60");
  }
  ASSERT_EQ(trends.Count(), std::size(steps));
  for (std::size_t i = 0; i < std::size(steps); ++i)
    EXPECT_EQ(trends.Point(i).time, steps[i].kept) << "value " << i;
  const std::string setBack(TrendHistory::kClockSetBack);
  EXPECT_EQ(trends.Marks(),
            (std::deque<TrendMark>{{ahead + 1'000, setBack}, {ahead + 8'000, setBack}}));
  EXPECT_EQ(trends.Last(), ahead + 10'000);
}

// A block's values count their time from its first one in 32 bits of milliseconds: a quiet
// chip whose next value comes 60 days later starts a block of its own, times exact.
TEST(TrendHistory, ValuesMonthsApartKeepTheirTimes) {
  TrendHistory trends;
  const WallMillis day = 86'400'000;
  const WallMillis times[] = {5, 49 * day, 109 * day + 7, 109 * day + 8};
  for (const WallMillis time : times) {
    trends.SetNow(time);
    trends.TakeLine("HR=60");
  }
  ASSERT_EQ(trends.Count(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(trends.Point(i).time, times[i]);
  EXPECT_EQ(trends.FirstAtOrAfter(100 * day), 2u);
}

// At the bound the oldest block of values goes whole and is counted; what stays is in order,
// the newest last. Marks are bounded by count, the oldest going one by one.
TEST(TrendHistory, PastItsBoundDropsAndCountsTheOldest) {
  TrendHistory trends;
  const std::size_t fed = TrendHistory::kMaxPoints + 3;
  std::vector<std::string> lines;
  for (int value = 0; value < 1000; ++value)
    lines.push_back("IHR=" + std::to_string(value));
  for (std::size_t n = 0; n < fed; ++n) {
    trends.SetNow(static_cast<WallMillis>(n / 90));  // 90 values a second
    trends.TakeLine(lines[n % 1000]);
  }
  EXPECT_EQ(trends.Dropped(), TrendHistory::kBlockPoints);
  ASSERT_EQ(trends.Count(), fed - TrendHistory::kBlockPoints);
  const auto expected = [](std::size_t n) {
    return TrendPoint{static_cast<WallMillis>(n / 90), TrendKey::kBeatRate,
                      static_cast<float>(n % 1000)};
  };
  EXPECT_EQ(trends.Point(0), expected(TrendHistory::kBlockPoints));
  EXPECT_EQ(trends.Point(trends.Count() - 1), expected(fed - 1));
  std::size_t n = TrendHistory::kBlockPoints;
  bool inOrder = true;
  trends.ForEach(0, trends.Count(),
                 [&](const TrendPoint& point) { inOrder = inOrder && point == expected(n++); });
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(n, fed);

  for (std::size_t mark = 0; mark < TrendHistory::kMaxMarks + 2; ++mark)
    trends.Mark(std::to_string(mark));
  EXPECT_EQ(trends.Marks().size(), TrendHistory::kMaxMarks);
  EXPECT_EQ(trends.DroppedMarks(), 2u);
  EXPECT_EQ(trends.Marks().front().name, "2");
}

}  // namespace
}  // namespace tamrin::device
