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

// What each known key does is checked through the decoder (DecoderTest's Routing): here, the
// keys that only look like one, which must take the unknown keys' route, whole key or nothing.
class KeyLikeAKnownOne : public testing::TestWithParam<std::string_view> {};

TEST_P(KeyLikeAKnownOne, IsShownInTheBeatsPaneOnly) {
  EXPECT_EQ(RouteForKey(GetParam()),
            (Route{LineAction::kShow, Readout::kNone, {}, ReportPane::kBeats}));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyLikeAKnownOne,
                         testing::Values("",       // an empty key
                                         "hr",     // case counts
                                         "HR ",    // blanks count
                                         "\nHR",   // LF left from a CR LF
                                         "INIT2",  // longer than a known key
                                         "RAW2",   //
                                         "IHRV",   //
                                         "RA",     // shorter than a known key
                                         "IH",     //
                                         "H"));    //

}  // namespace
}  // namespace tamrin::device
