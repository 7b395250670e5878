#include <gtest/gtest.h>

#include <QJsonArray>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Comparison.h"
#include "Reference.h"
#include "analysis/CubicSpline.h"
#include "analysis/Welch.h"

namespace tamrin::analysis::test {
namespace {

std::vector<double> FromJson(const QJsonArray& array) {
  std::vector<double> values;
  for (const QJsonValue& value : array)
    values.push_back(value.toDouble());
  return values;
}

void ExpectClose(const std::vector<double>& ours, const std::vector<double>& theirs, double scale) {
  ASSERT_EQ(ours.size(), theirs.size());
  for (std::size_t i = 0; i < ours.size(); ++i)
    EXPECT_NEAR(ours[i], theirs[i], kRelativeTolerance * scale) << i;
}

struct SplineCase {
  std::string name;
  std::vector<double> x, y;

  friend void PrintTo(const SplineCase& points, std::ostream* out) { *out << points.name; }
};

std::vector<SplineCase> SplineCases() {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> step(0.3, 2.5), value(400, 1500);
  SplineCase irregular{"Irregular", {0}, {value(random)}};
  for (int i = 1; i < 60; ++i) {
    irregular.x.push_back(irregular.x.back() + step(random));
    irregular.y.push_back(value(random));
  }
  return {
      {"TwoPoints", {1, 3}, {800, 900}},
      {"ThreePoints", {0, 0.7, 2}, {800, 650, 900}},
      {"FourPoints", {0, 1, 1.5, 4}, {800, 900, 700, 1000}},
      irregular,
  };
}

class SplineAgainstSciPy : public testing::TestWithParam<SplineCase> {};

// Inside, at the points themselves and beyond both ends.
TEST_P(SplineAgainstSciPy, SameValuesEverywhere) {
  const SplineCase& points = GetParam();
  std::vector<double> at;
  const double first = points.x.front(), last = points.x.back();
  for (double x = first - 1; x <= last + 1; x += 0.05)
    at.push_back(x);
  at.insert(at.end(), points.x.begin(), points.x.end());
  const CubicSpline spline(points.x, points.y);
  std::vector<double> ours;
  for (const double x : at)
    ours.push_back(spline(x));
  const QJsonObject theirs =
      RunReference("spline", R"({"x":)" + JsonArray(points.x) + R"(,"y":)" + JsonArray(points.y) +
                                 R"(,"at":)" + JsonArray(at) + "}");
  ExpectClose(ours, FromJson(theirs["values"].toArray()), 1000);
}

INSTANTIATE_TEST_SUITE_P(Points, SplineAgainstSciPy, testing::ValuesIn(SplineCases()),
                         [](const auto& info) { return info.param.name; });

struct WelchCase {
  std::string name;
  std::size_t samples;
  double maxFrequencyHz;

  friend void PrintTo(const WelchCase& series, std::ostream* out) { *out << series.name; }
};

class WelchAgainstSciPy : public testing::TestWithParam<WelchCase> {};

TEST_P(WelchAgainstSciPy, SameDensityUpToTheMaximumFrequency) {
  std::mt19937 random(static_cast<std::uint32_t>(GetParam().samples));
  std::normal_distribution<double> noise(0, 20);
  std::vector<double> samples;
  for (std::size_t i = 0; i < GetParam().samples; ++i)
    samples.push_back(900 + 0.01 * static_cast<double>(i) +
                      40 * std::sin(2 * std::numbers::pi * 0.1 * static_cast<double>(i) / 4) +
                      noise(random));
  const Spectrum ours = WelchDensity(samples, 4, 600, GetParam().maxFrequencyHz);
  const QJsonObject theirs = RunReference(
      "welch", R"({"samples":)" + JsonArray(samples) + R"(,"rate_hz":4,"window":600,"max_hz":)" +
                   std::to_string(GetParam().maxFrequencyHz) + "}");
  const std::vector<double> density = FromJson(theirs["density"].toArray());
  double largest = 0;
  for (const double value : density)
    largest = std::max(largest, value);
  ExpectClose(ours.density, density, largest);
}

// The whole spectrum of one even window (its Nyquist bin has no twin) and of an odd one
// shorter than 600; overlapping windows with samples left over; a length no FFT likes.
INSTANTIATE_TEST_SUITE_P(Windows, WelchAgainstSciPy,
                         testing::Values(WelchCase{"OneWindowWhole", 600, 2.0},
                                         WelchCase{"OddWindowWhole", 451, 2.0},
                                         WelchCase{"OverlappingWithRest", 1337, 0.4},
                                         WelchCase{"ManyWindows", 2999, 0.4}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tamrin::analysis::test
