#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormFixture.h"
#include "FormState.h"

namespace tamrin::test {
namespace {

// Reset as the operator presses it, between chunks of the chip's stream.
class Reset : public FormFixture {
 protected:
  Reset() {
    MakeForm();
    Form().Button2Click(nullptr);  // the receive log's first line, as an open or Reset gives
  }
  void Feed(std::string_view bytes) { Form().ComPort1ReceiveCallBack(bytes); }
  // What the screen shows once the frame has run.
  void Frame() { Form().Frames.Flush(); }
};

TEST_F(Reset, AbandonsABlockInProgress) {
  Feed("RAW=32\rabc");
  Form().Button2Click(nullptr);
  Feed("HR=5\r");
  Frame();
  EXPECT_EQ(SampleIndex, 3u);
  EXPECT_EQ(Form().Label5.Caption(), "HR= 5");
  EXPECT_EQ(LinesOf(Form().Memo4), std::vector<std::string>{"HR=5"});
}

TEST_F(Reset, ClearsPanesAndCountersButNotLabelsOrRing) {
  Feed("HR=072\rIHR=070\rRAW=32\rab");
  Form().Button2Click(nullptr);
  Frame();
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

}  // namespace
}  // namespace tamrin::test
