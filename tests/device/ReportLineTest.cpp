#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "Printable.h"

#include "device/ReportLine.h"

namespace tamrin::device {
namespace {

struct LineCase {
  std::string_view line;
  std::string_view key;
  std::string_view value;
};

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << test::Printable(c.line);
}

class LineKeyAndValue : public testing::TestWithParam<LineCase> {};

TEST_P(LineKeyAndValue, SplitAtTheFirstEqualsAndTrimForDisplay) {
  const LineCase& c = GetParam();
  EXPECT_EQ(LineKey(c.line), c.key);
  EXPECT_EQ(LineValue(c.line), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineKeyAndValue,
    testing::Values(LineCase{"HR=072", "HR", "72"},          // leading zeros go
                    LineCase{"HR=000", "HR", "0"},           // zeros alone keep one
                    LineCase{"SD=  012.50", "SD", "12.50"},  // blanks and zeros mixed
                    LineCase{"SD= 0 0 7", "SD", "7"},        //
                    LineCase{"HF=0", "HF", "0"},             // one character stays
                    LineCase{"HF= ", "HF", " "},             // even a blank
                    LineCase{"HF=", "HF", ""},               // "=" last: empty value
                    LineCase{"HR", "HR", ""},                // no "=": whole line is key
                    LineCase{"", "", ""},                    // empty line, empty key
                    LineCase{"=5", "", "5"},                 // empty key with a value
                    LineCase{"A=B=C", "A", "B=C"},           // further "=" in the value
                    LineCase{"X==0", "X", "=0"},             // trimming stops at "="
                    LineCase{"IHR=0700", "IHR", "700"},      // inner zeros stay
                    LineCase{"BU=W5 S3", "BU", "W5 S3"},     //
                    LineCase{"HR =072", "HR ", "72"},        // blank belongs to the key
                    LineCase{"\nHR=072", "\nHR", "72"}));    // LF left from a CR LF

struct RouteCase {
  std::string_view key;
  Route route;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << test::Printable(c.key);
}

class DispatchTable : public testing::TestWithParam<RouteCase> {};

TEST_P(DispatchTable, EveryKeyHasExactlyItsRoute) {
  EXPECT_EQ(RouteForKey(GetParam().key), GetParam().route);
}

constexpr auto kShow = LineAction::kShow;
constexpr auto kAnalysis = ReportPane::kAnalysis;
constexpr auto kBeats = ReportPane::kBeats;
constexpr auto kNoPane = ReportPane::kNone;

INSTANTIATE_TEST_SUITE_P(
    Keys, DispatchTable,
    testing::Values(RouteCase{"INIT", {LineAction::kRestartRing, Readout::kNone, {}, kNoPane}},
                    RouteCase{"HR", {kShow, Readout::kHeartRate, "HR= ", kAnalysis}},
                    RouteCase{"SD", {kShow, Readout::kSdnn, "SD= ", kAnalysis}},
                    RouteCase{"HF", {kShow, Readout::kHighFrequency, "HF= ", kAnalysis}},
                    RouteCase{"TP", {kShow, Readout::kNone, {}, kAnalysis}},
                    RouteCase{"LF", {kShow, Readout::kNone, {}, kAnalysis}},
                    RouteCase{"VL", {kShow, Readout::kNone, {}, kAnalysis}},
                    RouteCase{"WL", {kShow, Readout::kNone, {}, kAnalysis}},
                    RouteCase{"BU", {kShow, Readout::kParameters, {}, kNoPane}},
                    RouteCase{"RAW", {LineAction::kStartRawBlock, Readout::kNone, {}, kNoPane}},
                    RouteCase{"IHR", {kShow, Readout::kBeatRate, "HR= ", kBeats}},
                    RouteCase{"", {kShow, Readout::kNone, {}, kBeats}},
                    RouteCase{"hr", {kShow, Readout::kNone, {}, kBeats}},     // case counts
                    RouteCase{"HR ", {kShow, Readout::kNone, {}, kBeats}},    // blanks count
                    RouteCase{"INIT2", {kShow, Readout::kNone, {}, kBeats}},  // whole key only
                    RouteCase{"RA", {kShow, Readout::kNone, {}, kBeats}},
                    RouteCase{"\nHR", {kShow, Readout::kNone, {}, kBeats}}));

}  // namespace
}  // namespace tamrin::device
