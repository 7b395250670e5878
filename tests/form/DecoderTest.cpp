#include <gtest/gtest.h>

#include "Printable.h"

#include <random>
#include <string>
#include <vector>

#include "FormFixture.h"
#include "FormState.h"
#include "device/Protocol.h"

namespace tamrin::test {
namespace {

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

class Decoder : public FormFixture {
 protected:
  Decoder() {
    MakeForm();
    Form().Button2Click(nullptr);  // the receive log's first line, as an open or Reset gives
  }
  void Feed(std::string_view bytes) { Form().ComPort1ReceiveCallBack(bytes); }
};

TEST_F(Decoder, SameResultHoweverTheStreamIsCut) {
  const std::string stream = MixedStream();
  Feed(stream);
  const DecodedState whole = StateOf(Form());

  std::mt19937 random(20261222);
  for (int round = 0; round < 12; ++round) {
    LinkState = {};
    MakeForm();
    Form().Button2Click(nullptr);
    const std::size_t maxPiece = round < 3 ? 1 + round : 1 + random() % 97;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t piece = std::min(stream.size() - at, 1 + random() % maxPiece);
      Feed(std::string_view(stream).substr(at, piece));
      at += piece;
    }
    ASSERT_EQ(StateOf(Form()), whole) << "round " << round;
  }
}

TEST_F(Decoder, MixedStreamLandsWhereItBelongs) {
  Feed(MixedStream());
  const TForm1& form = Form();
  EXPECT_EQ(form.Label5.Caption(), "HR= 80");
  EXPECT_EQ(form.Label3.Caption(), "SD= 45");
  EXPECT_EQ(form.Label4.Caption(), "HF= 12");
  EXPECT_EQ(form.Label2.Caption(), "HR= 84");
  EXPECT_EQ(form.Label1.Caption(), "BU=W5 S3 G2");
  const std::vector<std::string> analysis = {"HR=072", "SD=045", "HF=0012", "TP=100",
                                             "LF=020", "VL=010", "WL=064",  "HR=080"};
  EXPECT_EQ(LinesOf(form.Memo4), analysis);
  const std::vector<std::string> beats = LinesOf(form.Memo3);
  ASSERT_GE(beats.size(), 9u);
  const std::vector<std::string> firstBeats = {
      "IHR=071", "hr=1", "HR ", "", "=", "A=B=C", "\nIHR=066", "X\x01\x7f\xe9\xff=1", "IHR=060"};
  EXPECT_EQ(std::vector<std::string>(beats.begin(), beats.begin() + 9), firstBeats);
  EXPECT_EQ(beats.back(), "IHR=084");
  // Raw blocks never reach the panes or the log; the last one was written after INIT.
  EXPECT_EQ(SampleIndex, 32u);
  for (std::size_t i = 0; i < 32; ++i)
    EXPECT_EQ(form.Series1.Y(i), 13.0 + i) << i;
  EXPECT_EQ(form.Series1.Y(32), 200.0) << "the older pass stays right of the position";
  EXPECT_EQ(form.Memo2.Last(), "SD=  ");
}

struct RoutedLine {
  std::string line;
  platform::Label TForm1::*label;  // null: no label changes
  std::string caption;
  platform::Memo TForm1::*pane;  // null: no pane gains the line
};

void PrintTo(const RoutedLine& c, std::ostream* os) {
  *os << Printable(c.line);
}

class Routing : public Decoder, public ::testing::WithParamInterface<RoutedLine> {};

TEST_P(Routing, LineReachesItsLabelAndPane) {
  const RoutedLine& c = GetParam();
  TForm1& form = Form();
  const DecodedState before = StateOf(form);
  Feed(c.line + "\r");
  if (c.label != nullptr) {
    EXPECT_EQ((form.*(c.label)).Caption(), c.caption);
  }
  const DecodedState after = StateOf(form);
  for (platform::Memo TForm1::*pane : {&TForm1::Memo3, &TForm1::Memo4}) {
    const std::vector<std::string> lines = LinesOf(form.*pane);
    if (pane == c.pane) {
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  int changedLabels = 0;
  for (std::size_t i = 0; i < after.labels.size(); ++i) {
    changedLabels += after.labels[i] != before.labels[i];
  }
  EXPECT_EQ(changedLabels, c.label == nullptr ? 0 : 1);
  // Every line stays in the receive log, followed by the next line's empty start.
  EXPECT_EQ(LinesOf(form.Memo2), (std::vector<std::string>{c.line, ""}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Routing,
    testing::Values(RoutedLine{"HR=072", &TForm1::Label5, "HR= 72", &TForm1::Memo4},
                    RoutedLine{"HR=000", &TForm1::Label5, "HR= 0", &TForm1::Memo4},
                    RoutedLine{"HR", &TForm1::Label5, "HR= ", &TForm1::Memo4},
                    RoutedLine{"SD=0031", &TForm1::Label3, "SD= 31", &TForm1::Memo4},
                    RoutedLine{"HF= 07.5", &TForm1::Label4, "HF= 7.5", &TForm1::Memo4},
                    RoutedLine{"TP=1234", nullptr, "", &TForm1::Memo4},
                    RoutedLine{"LF=0", nullptr, "", &TForm1::Memo4},
                    RoutedLine{"VL=3", nullptr, "", &TForm1::Memo4},
                    RoutedLine{"WL=064", nullptr, "", &TForm1::Memo4},
                    RoutedLine{"IHR=068", &TForm1::Label2, "HR= 68", &TForm1::Memo3},
                    RoutedLine{"BU=W=5", &TForm1::Label1, "BU=W=5", nullptr},
                    RoutedLine{"hr=072", nullptr, "", &TForm1::Memo3},
                    RoutedLine{"HR =072", nullptr, "", &TForm1::Memo3},
                    RoutedLine{"", nullptr, "", &TForm1::Memo3},
                    RoutedLine{"no key here", nullptr, "", &TForm1::Memo3},
                    RoutedLine{"INIT", nullptr, "", nullptr}));

TEST_F(Decoder, ReceiveLogKeepsTenLinesThenStartsOver) {
  for (int i = 0; i < 10; ++i)
    Feed("L" + std::to_string(i) + "\r");
  ASSERT_EQ(Form().Memo2.Count(), 11u);
  EXPECT_EQ(Form().Memo2.Line(9), "L9");
  EXPECT_EQ(Form().Memo2.Last(), "");
  Feed("X");
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{"X"});
}

TEST_F(Decoder, CrAtTheLimitEmptiesTheLogThenCompletesAnEmptyLine) {
  for (int i = 0; i < 10; ++i)
    Feed("L\r");
  const std::size_t beatsBefore = Form().Memo3.Count();
  Feed("\r");
  EXPECT_EQ(LinesOf(Form().Memo2), (std::vector<std::string>{"", ""}));
  ASSERT_EQ(Form().Memo3.Count(), beatsBefore + 1);
  EXPECT_EQ(Form().Memo3.Last(), "");
}

TEST_F(Decoder, ZeroByteAtTheLimitAlsoStartsTheLogOver) {
  for (int i = 0; i < 10; ++i)
    Feed("L\r");
  Feed(std::string_view("\0", 1));
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{""});
}

TEST_F(Decoder, RawBlockSamplesEndNoLineAndTouchNoLog) {
  for (int i = 0; i < 9; ++i)
    Feed("L\r");
  Feed("RAW=32\r");  // the tenth completed line
  std::string samples(32, '\r');
  samples[5] = '\0';
  Feed(samples);
  EXPECT_EQ(Form().Memo2.Count(), 11u);  // the limit did not fire inside the block
  EXPECT_EQ(SampleIndex, 32u);
  EXPECT_EQ(Form().Series1.Y(0), 13.0);
  EXPECT_EQ(Form().Series1.Y(5), 0.0);
  EXPECT_EQ(Form().Memo3.Count(), 9u);
  EXPECT_FALSE(LinkState.InRawBlock());
}

TEST_F(Decoder, LongLineIsCutAtItsBoundAndStillEndsAtCr) {
  Feed(std::string(10000, 'a'));
  EXPECT_EQ(Form().Memo2.LastLength(), 4096u);
  Feed("b\rHR=1\r");
  ASSERT_EQ(Form().Memo3.Count(), 1u);
  EXPECT_EQ(Form().Memo3.Line(0), std::string(4096, 'a'));
  EXPECT_EQ(Form().Label5.Caption(), "HR= 1");
}

TEST_F(Decoder, InitRestartsTheRingAndThePhaseOnly) {
  Feed(RawBlock("RAW=32\r", 100));
  TestPhase = 77;
  Feed("INIT\r");
  EXPECT_EQ(SampleIndex, 0u);
  EXPECT_EQ(TestPhase, 0);
  EXPECT_EQ(Form().Memo3.Count(), 0u);
  EXPECT_EQ(Form().Memo4.Count(), 0u);
  Feed(RawBlock("RAW=32\r", 1).substr(0, 7 + 3));
  EXPECT_EQ(Form().Series1.Y(0), 1.0);
  EXPECT_EQ(Form().Series1.Y(3), 103.0) << "older samples stay";
}

TEST_F(Decoder, RingPositionRunsOnAcrossTheCounterWrap) {
  SampleIndex = 4294967295u;
  Feed("RAW=32\r");
  Feed(std::string("\x07\x08", 2));
  EXPECT_EQ(Form().Series1.Y(1023), 7.0);
  EXPECT_EQ(Form().Series1.Y(0), 8.0);
  EXPECT_EQ(SampleIndex, 1u);
}

TEST_F(Decoder, RingOverwritesFromTheStartAfter1024Samples) {
  for (int block = 0; block < 33; ++block) {
    Feed("RAW=32\r");
    Feed(std::string(32, static_cast<char>(block)));
  }
  EXPECT_EQ(Form().Series1.Y(0), 32.0);
  EXPECT_EQ(Form().Series1.Y(31), 32.0);
  EXPECT_EQ(Form().Series1.Y(32), 1.0);
  EXPECT_EQ(Form().Series1.Y(1023), 31.0);
}

TEST_F(Decoder, ResetAbandonsABlockInProgress) {
  Feed("RAW=32\rabc");
  Form().Button2Click(nullptr);
  Feed("HR=5\r");
  EXPECT_EQ(SampleIndex, 3u);
  EXPECT_EQ(Form().Label5.Caption(), "HR= 5");
  EXPECT_EQ(LinesOf(Form().Memo4), std::vector<std::string>{"HR=5"});
}

TEST_F(Decoder, ResetClearsPanesAndCountersButNotLabelsOrRing) {
  Feed("HR=072\rIHR=070\rRAW=32\rab");
  Form().Button2Click(nullptr);
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{""});
  EXPECT_EQ(Form().Memo3.Count(), 0u);
  EXPECT_EQ(Form().Memo4.Count(), 0u);
  EXPECT_EQ(RawExpected, 0);
  EXPECT_EQ(RawReceived, 0);
  EXPECT_EQ(SampleIndex, 2u);
  EXPECT_EQ(Form().Label5.Caption(), "HR= 72");
  EXPECT_EQ(Form().Series1.Y(1), static_cast<double>('b'));
  Form().Button2Click(nullptr);
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{""});
}

TEST_F(Decoder, FirstTextWithoutAnOpenLogStartsOne) {
  MakeForm();  // no Reset, no open: the log is empty
  Feed("HR=1\r");
  EXPECT_EQ(LinesOf(Form().Memo2), (std::vector<std::string>{"HR=1", ""}));
}

}  // namespace
}  // namespace tamrin::test
