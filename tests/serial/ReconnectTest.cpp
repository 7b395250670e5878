#include <gtest/gtest.h>

#include <sys/file.h>

#include <string>
#include <vector>

#include "../form/FormState.h"
#include "SerialFixture.h"
#include "serial/Terminal.h"

namespace tamrin::test {
namespace {

using Lines = std::vector<std::string>;
using std::chrono::milliseconds;

// The chip's adapter unplugged and plugged in again at the same path.
class Reconnect : public SerialFixture {
 protected:
  void Unplug() {
    UnplugChip();
    ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }));
    ASSERT_TRUE(Form().Session().WatchingLostPort());
  }
  // A new device at the chip's path; the console has not seen it yet.
  PseudoTerminal& PlugIn() {
    PublishVirtualPort("chip0", returned_.Path());
    return returned_;
  }
  bool Reopened() {
    return PumpUntil([&] { return Form().Session().Connected(); });
  }
  // Long enough for the once-a-second retry to have tried.
  void WaitPastARetry() { PumpFor(milliseconds(1500)); }

  PseudoTerminal returned_;
};

TEST_F(Reconnect, IdlePortOpensAgainWithoutStarting) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Unplug();
  PlugIn();
  ASSERT_TRUE(Reopened());
  EXPECT_EQ(LinesOf(Form().Memo1),
            (Lines{"Open COM port: ", "COM port closed", "Open COM port: "}));
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_FALSE(Form().PortSel.isEnabled());
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_FALSE(Form().Session().WatchingLostPort());
  returned_.Write("HR=066\r");
  ASSERT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 66"; }));
  EXPECT_EQ(returned_.ReadAvailable(), "") << "nothing is sent to an idle port";
  EXPECT_TRUE(errors_.messages.empty());

  Form().CheckBox_Port.click();  // the operator's own close works as ever
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_TRUE(Form().PortSel.isEnabled());
}

TEST_F(Reconnect, StreamingPortLostMidBlockStartsAgainOnce) {
  Form().Button1.click();
  ASSERT_EQ(chip_.ReadAtLeast(1), "\r");
  chip_.Write("RAW=32\r01234");
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() == 5; }));
  Unplug();
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  PlugIn();
  ASSERT_TRUE(Reopened());
  EXPECT_TRUE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Stop");
  EXPECT_FALSE(Form().CheckBox_Port.isEnabled()) << "a running transfer holds the box";
  EXPECT_EQ(LinesOf(Form().Memo1), (Lines{"Open COM port: ", "Start transfer: ", "COM port closed",
                                          "Open COM port: ", "Start transfer: "}));
  EXPECT_EQ(returned_.ReadAtLeast(1), "\r");
  returned_.Write("IHR=075\rRAW=32\r" + std::string(32, '\x40'));
  ASSERT_TRUE(PumpUntil([&] { return SampleIndex() == 37; }));
  EXPECT_EQ(Form().Label2.Caption(), "HR= 75");
  EXPECT_EQ(Form().Memo3.Last(), "IHR=075");
  WaitPastARetry();
  EXPECT_EQ(returned_.ReadAvailable(), "") << "one start command, no more";
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(Reconnect, FailedOpensAreRetriedQuietlyUntilThePortOpens) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Unplug();
  // Back, but held by another program: the open fails, quietly, and is tried again.
  posix::UniqueFd other = OpenElsewhere(PlugIn().Path());
  ASSERT_TRUE(other.Valid());
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  WaitPastARetry();
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_TRUE(Form().Session().WatchingLostPort());
  EXPECT_TRUE(errors_.messages.empty()) << "no error box the operator did not ask for";
  EXPECT_FALSE(Form().CheckBox_Port.Checked());

  other.Reset();  // released: the next retry opens it, with no change in the folder
  ASSERT_TRUE(Reopened());
  EXPECT_EQ(Form().Memo1.Last(), "Open COM port: ");
  EXPECT_TRUE(errors_.messages.empty());
}

TEST_F(Reconnect, TheOperatorsOwnChoiceEndsTheWatch) {
  const struct {
    const char* what;
    void (*act)(TForm1& form);
  } choices[] = {
      {"ticking the box", [](TForm1& form) { form.CheckBox_Port.click(); }},
      {"entering the port list", [](TForm1& form) { form.PortSelEnter(nullptr); }},
      {"choosing another port", [](TForm1& form) { form.PortSel.SetItemIndex(-1); }},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.what);
    PseudoTerminal lost;
    PublishVirtualPort("chip0", lost.Path());
    Form().PortSelEnter(nullptr);
    Form().PortSel.SetItemIndex(0);
    ASSERT_NO_FATAL_FAILURE(Connect());
    UnpublishVirtualPort("chip0");
    lost.HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !Form().Session().Connected(); }));
    choice.act(Form());
    errors_.messages.clear();
    PseudoTerminal back;
    PublishVirtualPort("chip0", back.Path());
    WaitPastARetry();
    EXPECT_FALSE(Form().Session().Connected());
    EXPECT_FALSE(Form().Session().WatchingLostPort());
  }
}

}  // namespace
}  // namespace tamrin::test
