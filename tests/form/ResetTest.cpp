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
  void Feed(std::string_view bytes) { Form().Session().Receive(bytes); }
  // What the screen shows once the frame has run.
  void Frame() { Form().Frames.Flush(); }
};

// Reset empties the display, not the stream: a line cut by the press completes whole, a raw
// block goes on taking its samples, and the labels and the ring stay.
TEST_F(Reset, EmptiesThePanesButKeepsTheLineAndTheBlockInProgress) {
  Feed("HR=072\rIHR=070\rLF=04");
  Form().Button2Click(nullptr);
  Frame();
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{"LF=04"});
  EXPECT_EQ(Form().Memo3.Count(), 0u);
  EXPECT_EQ(Form().Memo4.Count(), 0u);
  EXPECT_EQ(Form().Label5.Caption(), "HR= 72");
  Feed("99\rRAW=32\rab");
  Form().Button2Click(nullptr);
  Form().Button2Click(nullptr);
  Frame();
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{""});
  EXPECT_EQ(Form().Memo4.Count(), 0u);
  Feed(std::string(30, 'c') + "IHR=068\r");
  Frame();
  EXPECT_EQ(SampleIndex(), 32u);
  EXPECT_EQ(Form().Series1.Y(31), static_cast<double>('c'));
  EXPECT_EQ(LinesOf(Form().Memo3), std::vector<std::string>{"IHR=068"});
  EXPECT_EQ(Form().Label2.Caption(), "HR= 68");
}

// Before any port was opened, Reset gives the receive log its one empty line.
TEST_F(Reset, GivesAnEmptyLogItsFirstLine) {
  MakeForm();
  Form().Button2Click(nullptr);
  Frame();
  EXPECT_EQ(LinesOf(Form().Memo2), std::vector<std::string>{""});
}

}  // namespace
}  // namespace tamrin::test
