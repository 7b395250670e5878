#include <gtest/gtest.h>

#include "Printable.h"

#include <random>
#include <string>
#include <vector>

#include "device/Protocol.h"
#include "device/ReceiveDecoder.h"
#include "device/ReceiveState.h"

namespace tamrin::device {
namespace {

using test::Printable;

std::string RawBlock(std::string_view header, unsigned char first) {
  std::string block(header);
  for (int i = 0; i < 32; ++i)
    block.push_back(static_cast<char>(first + i));
  return block;
}

// Every kind of report line and raw block, with the awkward bytes where they matter.
std::string MixedStream() {
  std::string stream;
  stream += "HR=072\rSD=045\rHF=0012\rTP=100\rLF=020\rVL=010\rWL=064\r";
  stream += "IHR=071\rBU=W5 S3 G2\rhr=1\rHR \r\r=\rA=B=C\r";
  stream += RawBlock("RAW=32\r", 0);    // holds byte 0 and CR
  stream += RawBlock("RAW=16\r", 200);  // still 32 samples
  stream += RawBlock("RAW\r", 10);      // no "=": still a block
  stream += std::string(
      "HR=0\0"
      "80\r\n",
      9);  // byte 0 dropped, LF starts the next line
  stream += "IHR=066\r";
  stream += std::string("X\x01\x7f\xe9\xff=1\r");
  stream += "INIT\r";
  stream += RawBlock("RAW=32\r", 13);
  for (int i = 0; i < 25; ++i)
    stream += "IHR=0" + std::to_string(60 + i) + "\r";
  stream += "SD=  ";  // a line still being assembled
  return stream;
}

// Everything the decoder can change, for comparing two runs.
struct DecodedState {
  std::vector<std::string> receiveLog;
  std::vector<std::string> beats;
  std::vector<std::string> analysis;
  std::vector<std::string> readouts;
  std::vector<int> ring;
  LinkCounters counters;

  friend bool operator==(const DecodedState& a, const DecodedState& b) {
    return a.receiveLog == b.receiveLog && a.beats == b.beats && a.analysis == b.analysis &&
           a.readouts == b.readouts && a.ring == b.ring &&
           a.counters.RawExpected == b.counters.RawExpected &&
           a.counters.RawReceived == b.counters.RawReceived &&
           a.counters.SampleIndex == b.counters.SampleIndex &&
           a.counters.TestPhase == b.counters.TestPhase;
  }
};

constexpr Readout kReadouts[] = {Readout::kParameters, Readout::kBeatRate, Readout::kSdnn,
                                 Readout::kHighFrequency, Readout::kHeartRate};

DecodedState StateOf(const ReceiveState& state) {
  DecodedState decoded{state.receiveLog.Lines(),
                       state.beats.Lines(),
                       state.analysis.Lines(),
                       {},
                       {},
                       state.counters};
  for (const Readout readout : kReadouts)
    decoded.readouts.push_back(state.Readout(readout));
  for (std::size_t i = 0; i < kRingPoints; ++i)
    decoded.ring.push_back(state.Sample(i));
  return decoded;
}

// The receive state with the log's first line, as an open or Reset gives it.
class Decoder : public ::testing::Test {
 protected:
  Decoder() { state_.receiveLog.Append({}); }
  void Feed(std::string_view bytes) { DecodeChunk(bytes, state_); }

  LinkCounters counters_;
  ReceiveState state_{counters_};
  std::uint32_t& SampleIndex = counters_.SampleIndex;
  std::uint8_t& TestPhase = counters_.TestPhase;
};

TEST_F(Decoder, SameResultHoweverTheStreamIsCut) {
  const std::string stream = MixedStream();
  Feed(stream);
  const DecodedState whole = StateOf(state_);

  std::mt19937 random(20261222);
  for (int round = 0; round < 12; ++round) {
    LinkCounters counters;
    ReceiveState cut(counters);
    cut.receiveLog.Append({});
    const std::size_t maxPiece = round < 3 ? 1 + round : 1 + random() % 97;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t piece = std::min(stream.size() - at, 1 + random() % maxPiece);
      DecodeChunk(std::string_view(stream).substr(at, piece), cut);
      at += piece;
    }
    ASSERT_EQ(StateOf(cut), whole) << "round " << round;
  }
}

// Reset pressed before any byte of the stream changes only the display: every line the
// decoder completes, every sample and every readout are those of the stream without it, and
// the panes then hold the lines completed since.
TEST_F(Decoder, ResetAtAnyByteLeavesTheStreamAsItWas) {
  const std::string stream = MixedStream();
  state_.Follow(true);
  Feed(stream);
  const ReceiveState::Arrivals whole = state_.TakeArrivals();
  const DecodedState unreset = StateOf(state_);
  for (std::size_t at = 0; at <= stream.size(); ++at) {
    LinkCounters counters;
    ReceiveState reset(counters);
    reset.receiveLog.Append({});
    reset.Follow(true);
    DecodeChunk(std::string_view(stream).substr(0, at), reset);
    const std::size_t beatsBefore = reset.beats.Count();
    const std::size_t analysisBefore = reset.analysis.Count();
    ClearShownLines(reset);
    EXPECT_EQ(reset.receiveLog.Count(), 1u);
    DecodeChunk(std::string_view(stream).substr(at), reset);
    const ReceiveState::Arrivals arrivals = reset.TakeArrivals();
    ASSERT_EQ(arrivals.samples, whole.samples) << "Reset before byte " << at;
    ASSERT_EQ(arrivals.lines.size(), whole.lines.size()) << "Reset before byte " << at;
    for (std::size_t i = 0; i < whole.lines.size(); ++i)
      ASSERT_EQ(arrivals.lines[i].line, whole.lines[i].line) << "Reset before byte " << at;
    const DecodedState decoded = StateOf(reset);
    DecodedState expected = unreset;
    // The log restarts as it fills, at other lines with a Reset between; the line being
    // assembled is the same.
    ASSERT_EQ(decoded.receiveLog.back(), unreset.receiveLog.back()) << "Reset before " << at;
    expected.receiveLog = decoded.receiveLog;
    expected.beats.erase(expected.beats.begin(), expected.beats.begin() + beatsBefore);
    expected.analysis.erase(expected.analysis.begin(), expected.analysis.begin() + analysisBefore);
    ASSERT_EQ(decoded, expected) << "Reset before byte " << at;
  }
}

TEST_F(Decoder, MixedStreamLandsWhereItBelongs) {
  Feed(MixedStream());
  const ReceiveState& state = state_;
  EXPECT_EQ(state.Readout(Readout::kHeartRate), "HR= 80");
  EXPECT_EQ(state.Readout(Readout::kSdnn), "SD= 45");
  EXPECT_EQ(state.Readout(Readout::kHighFrequency), "HF= 12");
  EXPECT_EQ(state.Readout(Readout::kBeatRate), "HR= 84");
  EXPECT_EQ(state.Readout(Readout::kParameters), "BU=W5 S3 G2");
  const std::vector<std::string> analysis = {"HR=072", "SD=045", "HF=0012", "TP=100",
                                             "LF=020", "VL=010", "WL=064",  "HR=080"};
  EXPECT_EQ(state.analysis.Lines(), analysis);
  const std::vector<std::string> beats = state.beats.Lines();
  ASSERT_GE(beats.size(), 9u);
  const std::vector<std::string> firstBeats = {
      "IHR=071", "hr=1", "HR ", "", "=", "A=B=C", "\nIHR=066", "X\x01\x7f\xe9\xff=1", "IHR=060"};
  EXPECT_EQ(std::vector<std::string>(beats.begin(), beats.begin() + 9), firstBeats);
  EXPECT_EQ(beats.back(), "IHR=084");
  // Raw blocks never reach the panes or the log; the last one was written after INIT.
  EXPECT_EQ(SampleIndex, 32u);
  for (std::size_t i = 0; i < 32; ++i)
    EXPECT_EQ(state.Sample(i), 13 + i) << i;
  EXPECT_EQ(state.Sample(32), 200) << "the older pass stays right of the position";
  EXPECT_EQ(state.receiveLog.Last(), "SD=  ");
}

using PaneMember = LineList ReceiveState::*;

struct RoutedLine {
  std::string line;
  Readout readout;  // kNone: no readout changes
  std::string caption;
  PaneMember pane;  // null: no pane gains the line
};

void PrintTo(const RoutedLine& c, std::ostream* os) {
  *os << Printable(c.line);
}

class Routing : public Decoder, public ::testing::WithParamInterface<RoutedLine> {};

TEST_P(Routing, LineReachesItsLabelAndPane) {
  const RoutedLine& c = GetParam();
  ReceiveState& state = state_;
  const DecodedState before = StateOf(state);
  Feed(c.line + "\r");
  if (c.readout != Readout::kNone) {
    EXPECT_EQ(state.Readout(c.readout), c.caption);
  }
  const DecodedState after = StateOf(state);
  for (PaneMember pane : {&ReceiveState::beats, &ReceiveState::analysis}) {
    const std::vector<std::string> lines = (state.*pane).Lines();
    if (pane == c.pane) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  int changedLabels = 0;
  for (std::size_t i = 0; i < after.readouts.size(); ++i) {
    changedLabels += after.readouts[i] != before.readouts[i];
  }
  EXPECT_EQ(changedLabels, c.readout == Readout::kNone ? 0 : 1);
  // Every line stays in the receive log, followed by the next line's empty start.
  EXPECT_EQ(state.receiveLog.Lines(), (std::vector<std::string>{c.line, ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Routing,
    testing::Values(RoutedLine{"HR=072", Readout::kHeartRate, "HR= 72", &ReceiveState::analysis},
                    RoutedLine{"HR=000", Readout::kHeartRate, "HR= 0", &ReceiveState::analysis},
                    RoutedLine{"HR", Readout::kHeartRate, "HR= ", &ReceiveState::analysis},
                    RoutedLine{"SD=0031", Readout::kSdnn, "SD= 31", &ReceiveState::analysis},
                    RoutedLine{"HF= 07.5", Readout::kHighFrequency, "HF= 7.5",
                               &ReceiveState::analysis},
                    RoutedLine{"TP=1234", Readout::kNone, "", &ReceiveState::analysis},
                    RoutedLine{"LF=0", Readout::kNone, "", &ReceiveState::analysis},
                    RoutedLine{"VL=3", Readout::kNone, "", &ReceiveState::analysis},
                    RoutedLine{"WL=064", Readout::kNone, "", &ReceiveState::analysis},
                    RoutedLine{"IHR=068", Readout::kBeatRate, "HR= 68", &ReceiveState::beats},
                    RoutedLine{"BU=W=5", Readout::kParameters, "BU=W=5", nullptr},
                    RoutedLine{"hr=072", Readout::kNone, "", &ReceiveState::beats},
                    RoutedLine{"HR =072", Readout::kNone, "", &ReceiveState::beats},
                    RoutedLine{"", Readout::kNone, "", &ReceiveState::beats},
                    RoutedLine{"no key here", Readout::kNone, "", &ReceiveState::beats},
                    RoutedLine{"INIT", Readout::kNone, "", nullptr}));

TEST_F(Decoder, ReceiveLogKeepsTenLinesThenStartsOver) {
  for (int i = 0; i < 10; ++i) {
    // Appended in steps: mingw's GCC 12 takes "L" + std::to_string(i) for an overlapping copy.
    std::string line = "L";
    line += std::to_string(i);
    Feed(line + "\r");
  }
  ASSERT_EQ(state_.receiveLog.Count(), 11u);
  EXPECT_EQ(state_.receiveLog.Line(9), "L9");
  EXPECT_EQ(state_.receiveLog.Last(), "");
  Feed("X");
  EXPECT_EQ(state_.receiveLog.Lines(), std::vector<std::string>{"X"});
}

TEST_F(Decoder, CrAtTheLimitEmptiesTheLogThenCompletesAnEmptyLine) {
  for (int i = 0; i < 10; ++i)
    Feed("L\r");
  const std::size_t beatsBefore = state_.beats.Count();
  Feed("\r");
  EXPECT_EQ(state_.receiveLog.Lines(), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(state_.beats.Count(), beatsBefore + 1);
  EXPECT_EQ(state_.beats.Last(), "");
}

TEST_F(Decoder, ZeroByteAtTheLimitAlsoStartsTheLogOver) {
  for (int i = 0; i < 10; ++i)
    Feed("L\r");
  Feed(std::string_view("\0", 1));
  EXPECT_EQ(state_.receiveLog.Lines(), std::vector<std::string>{""});
}

TEST_F(Decoder, RawBlockSamplesEndNoLineAndTouchNoLog) {
  for (int i = 0; i < 9; ++i)
    Feed("L\r");
  Feed("RAW=32\r");  // the tenth completed line
  std::string samples(32, '\r');
  samples[5] = '\0';
  Feed(samples);
  EXPECT_EQ(state_.receiveLog.Count(), 11u);  // the limit did not fire inside the block
  EXPECT_EQ(SampleIndex, 32u);
  EXPECT_EQ(state_.Sample(0), 13);
  EXPECT_EQ(state_.Sample(5), 0);
  EXPECT_EQ(state_.beats.Count(), 9u);
  EXPECT_FALSE(counters_.InRawBlock());
}

TEST_F(Decoder, LongLineIsCutAtItsBoundAndStillEndsAtCr) {
  Feed(std::string(10000, 'a'));
  EXPECT_EQ(state_.receiveLog.LastLength(), 4096u);
  Feed("b\rHR=1\r");
  ASSERT_EQ(state_.beats.Count(), 1u);
  EXPECT_EQ(state_.beats.Line(0), std::string(4096, 'a'));
  EXPECT_EQ(state_.Readout(Readout::kHeartRate), "HR= 1");
}

TEST_F(Decoder, InitRestartsTheRingAndThePhaseOnly) {
  Feed(RawBlock("RAW=32\r", 100));
  TestPhase = 77;
  Feed("INIT\r");
  EXPECT_EQ(SampleIndex, 0u);
  EXPECT_EQ(TestPhase, 0);
  EXPECT_EQ(state_.beats.Count(), 0u);
  EXPECT_EQ(state_.analysis.Count(), 0u);
  Feed(RawBlock("RAW=32\r", 1).substr(0, 7 + 3));
  EXPECT_EQ(state_.Sample(0), 1);
  EXPECT_EQ(state_.Sample(3), 103) << "older samples stay";
}

TEST_F(Decoder, RingPositionRunsOnAcrossTheCounterWrap) {
  SampleIndex = 4294967295u;
  Feed("RAW=32\r");
  Feed(std::string("\x07\x08", 2));
  EXPECT_EQ(state_.Sample(1023), 7);
  EXPECT_EQ(state_.Sample(0), 8);
  EXPECT_EQ(SampleIndex, 1u);
}

TEST_F(Decoder, RingOverwritesFromTheStartAfter1024Samples) {
  for (int block = 0; block < 33; ++block) {
    Feed("RAW=32\r");
    Feed(std::string(32, static_cast<char>(block)));
  }
  EXPECT_EQ(state_.Sample(0), 32);
  EXPECT_EQ(state_.Sample(31), 32);
  EXPECT_EQ(state_.Sample(32), 1);
  EXPECT_EQ(state_.Sample(1023), 31);
}

TEST(DecoderWithoutALog, FirstTextStartsOne) {
  LinkCounters counters;
  ReceiveState state(counters);  // no Reset, no open: the log is empty
  DecodeChunk("HR=1\r", state);
  EXPECT_EQ(state.receiveLog.Lines(), (std::vector<std::string>{"HR=1", ""}));
}

}  // namespace
}  // namespace tamrin::device
