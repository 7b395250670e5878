// The trends of a recording held in bounded memory: a short series kept value for value, so
// that it draws as it always did, and a long one (a week at a value a second) kept as runs
// that hold its first and last values, its peaks and dips, wherever they fell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "report/Plots.h"
#include "report/ReportsCsv.h"
#include "report/TrendEnvelope.h"

namespace tamrin::report {
namespace {

constexpr std::size_t kSd = 2;  // kTrendKeys' index of SD
static_assert(kTrendKeys[kSd] == "SD");

// A breath's swing in whole numbers, with a value of its own now and then: no two runs alike.
double Value(std::uint64_t n) {
  return 40 + static_cast<double>((n * 7919) % 23) - (n % 101 == 0 ? 30 : 0);
}

std::vector<TrendPoint> Series(std::uint64_t count) {
  std::vector<TrendPoint> series;
  for (std::uint64_t n = 0; n < count; ++n)
    series.push_back({static_cast<double>(n) * 0.75, Value(n)});
  return series;
}

bool Same(const TrendPoint& a, const TrendPoint& b) {
  return a.seconds == b.seconds && a.value == b.value;
}

// Each run against the values it stands for, counted from the series itself: the runs
// follow one another, cover the series, and each holds its own first, last, lowest and
// highest (the earliest of equal ones).
void ExpectRunsOf(const TrendEnvelope& envelope, const std::vector<TrendPoint>& series) {
  std::uint64_t next = 0;
  for (const TrendBucket& run : envelope.Buckets()) {
    ASSERT_EQ(run.start, next);
    ASSERT_GE(run.count, 1u);
    const auto begin = series.begin() + static_cast<std::ptrdiff_t>(run.start);
    const auto end = begin + static_cast<std::ptrdiff_t>(run.count);
    const auto byValue = [](const TrendPoint& a, const TrendPoint& b) { return a.value < b.value; };
    const auto lowest = std::min_element(begin, end, byValue);
    const auto highest = std::max_element(begin, end, byValue);
    EXPECT_TRUE(Same(run.first, *begin)) << "run at " << run.start;
    EXPECT_TRUE(Same(run.last, *(end - 1))) << "run at " << run.start;
    EXPECT_TRUE(Same(run.lowest, *lowest)) << "run at " << run.start;
    EXPECT_TRUE(Same(run.highest, *highest)) << "run at " << run.start;
    EXPECT_EQ(run.lowestAt, static_cast<std::uint64_t>(lowest - series.begin()));
    EXPECT_EQ(run.highestAt, static_cast<std::uint64_t>(highest - series.begin()));
    next += run.count;
  }
  EXPECT_EQ(next, series.size());
  EXPECT_EQ(envelope.Count(), series.size());
}

struct Length {
  const char* name;
  std::uint64_t values;
};

void PrintTo(const Length& length, std::ostream* out) {
  *out << length.name;
}

class EnvelopeOfLength : public ::testing::TestWithParam<Length> {};

// Eight runs at most, so that every way of filling and halving them is met.
TEST_P(EnvelopeOfLength, HoldsEachRunsExtremesWithinItsBound) {
  const std::vector<TrendPoint> series = Series(GetParam().values);
  TrendEnvelope envelope(8);
  for (const TrendPoint& point : series)
    envelope.Add(point);
  EXPECT_LE(envelope.Buckets().size(), 8u);
  ExpectRunsOf(envelope, series);
  const std::vector<TrendPoint> drawn = envelope.Points();
  ASSERT_FALSE(drawn.empty() && !series.empty());
  EXPECT_LE(drawn.size(), 4 * envelope.Buckets().size());
  EXPECT_TRUE(std::is_sorted(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) {
    return a.seconds < b.seconds;
  })) << "drawn out of the order the values came";
  if (series.size() <= 8) {
    ASSERT_EQ(drawn.size(), series.size());
    for (std::size_t i = 0; i < series.size(); ++i)
      EXPECT_TRUE(Same(drawn[i], series[i])) << "value " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, EnvelopeOfLength,
                         ::testing::Values(Length{"none", 0}, Length{"one", 1}, Length{"short", 7},
                                           Length{"full", 8}, Length{"one_past_full", 9},
                                           Length{"twice", 17},
                                           Length{"many_halvings", 8 * 64 + 5}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string ReportsCsvOf(const std::vector<TrendPoint>& series) {
  std::string text = "seconds,key,value,line\r\n";
  for (const TrendPoint& point : series) {
    const std::string value = std::to_string(static_cast<int>(point.value));
    text += std::to_string(point.seconds) + ",SD," + value + ",SD=" + value + "\r\n";
  }
  return text;
}

TEST(TrendsOfReportsCsv, AShortSeriesKeepsEveryValueAsItCame) {
  const std::vector<TrendPoint> series = Series(TrendEnvelope::kMostBuckets);
  const Result<ReportsTable> table = ReadReportsCsv(ReportsCsvOf(series));
  ASSERT_TRUE(table) << table.Reason();
  const std::vector<TrendPoint> kept = table->trends[kSd].Points();
  ASSERT_EQ(kept.size(), series.size());
  for (std::size_t i = 0; i < series.size(); ++i) {
    EXPECT_NEAR(kept[i].seconds, series[i].seconds, 1e-6) << "value " << i;
    EXPECT_EQ(kept[i].value, series[i].value) << "value " << i;
  }
}

// The points of the drawing's one polyline: a table with SD alone draws no other.
std::vector<TrendPoint> PolylinePoints(const std::string& svg) {
  std::vector<TrendPoint> points;
  const std::size_t polyline = svg.find("<polyline");
  const std::string kPoints = "points=\"";
  const std::size_t from = svg.find(kPoints, polyline);
  if (polyline == std::string::npos || from == std::string::npos) {
    ADD_FAILURE() << "no polyline";
    return points;
  }
  std::istringstream list(svg.substr(from + kPoints.size(),
                                     svg.find('"', from + kPoints.size()) - from - kPoints.size()));
  TrendPoint point;
  char comma = 0;
  while (list >> point.seconds >> comma >> point.value)
    points.push_back(point);
  return points;
}

// A week at a value a second, one peak and one dip planted in it: bounded, and the
// drawing still reaches both, where they were, from the first value to the last.
TEST(TrendsOfReportsCsv, AWeekAtAValueASecondIsBoundedAndKeepsItsExtremes) {
  constexpr std::uint64_t kWeek = 7 * 24 * 3600;
  constexpr std::uint64_t kPeakAt = 200'001, kDipAt = 500'003;
  std::string text = "seconds,key,value,line\r\n";
  text.reserve(kWeek * 24);
  for (std::uint64_t s = 0; s < kWeek; ++s) {
    int value = 40 + static_cast<int>(s % 17);
    if (s == 0) value = 30;
    if (s + 1 == kWeek) value = 31;
    if (s == kPeakAt) value = 250;
    if (s == kDipAt) value = 2;
    const std::string v = std::to_string(value);
    text += std::to_string(s) + ",SD," + v + ",SD=" + v + "\r\n";
  }
  Recording recording;
  Result<ReportsTable> table = ReadReportsCsv(text);
  ASSERT_TRUE(table) << table.Reason();
  recording.reports = std::move(*table);
  recording.lengthSeconds = static_cast<double>(kWeek - 1);
  const TrendEnvelope& sd = recording.reports.trends[kSd];
  EXPECT_EQ(sd.Count(), kWeek);
  EXPECT_LE(sd.Buckets().size(), TrendEnvelope::kMostBuckets);
  EXPECT_GE(sd.Buckets().size(), TrendEnvelope::kMostBuckets / 2);

  const std::vector<TrendPoint> kept = sd.Points();
  ASSERT_FALSE(kept.empty());
  EXPECT_LE(kept.size(), 4 * TrendEnvelope::kMostBuckets);
  EXPECT_TRUE(Same(kept.front(), {0, 30}));
  EXPECT_TRUE(Same(kept.back(), {static_cast<double>(kWeek - 1), 31}));
  const auto byValue = [](const TrendPoint& a, const TrendPoint& b) { return a.value < b.value; };
  EXPECT_TRUE(Same(*std::max_element(kept.begin(), kept.end(), byValue),
                   {static_cast<double>(kPeakAt), 250}));
  EXPECT_TRUE(
      Same(*std::min_element(kept.begin(), kept.end(), byValue), {static_cast<double>(kDipAt), 2}));

  // In the drawing y grows downwards: the peak is its topmost point, the dip its lowest.
  const std::vector<TrendPoint> drawn = PolylinePoints(TrendsSvg(recording));
  ASSERT_GE(drawn.size(), 2u);
  const double left = drawn.front().seconds, width = drawn.back().seconds - left;
  const auto at = [&](const TrendPoint& point) { return (point.seconds - left) / width; };
  const TrendPoint top = *std::min_element(drawn.begin(), drawn.end(), byValue);
  const TrendPoint bottom = *std::max_element(drawn.begin(), drawn.end(), byValue);
  EXPECT_NEAR(at(top), static_cast<double>(kPeakAt) / (kWeek - 1), 0.002);
  EXPECT_NEAR(at(bottom), static_cast<double>(kDipAt) / (kWeek - 1), 0.002);
}

}  // namespace
}  // namespace tamrin::report
