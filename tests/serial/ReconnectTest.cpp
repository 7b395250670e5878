#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SerialFixture.h"

namespace tamrin::test {
namespace {

// The chip's adapter unplugged and plugged in again at the same path, as the window's
// controls show it; what the session does meanwhile is in tests/session.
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

  PseudoTerminal returned_;
};

TEST_F(Reconnect, IdlePortOpensAgainWithTheBoxTicked) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(Unplug());
  PlugIn();
  ASSERT_TRUE(Reopened());
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_FALSE(Form().PortSel.isEnabled());
  EXPECT_TRUE(errors_.messages.empty());

  Form().CheckBox_Port.click();  // the operator's own close works as ever
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_TRUE(Form().PortSel.isEnabled());
}

TEST_F(Reconnect, StreamingPortThatReturnsShowsStopAndHoldsTheBox) {
  Form().Button1.click();
  ASSERT_EQ(chip_.ReadAtLeast(1), "\r");
  ASSERT_NO_FATAL_FAILURE(Unplug());
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  PlugIn();
  ASSERT_TRUE(Reopened());
  EXPECT_TRUE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Stop");
  EXPECT_FALSE(Form().CheckBox_Port.isEnabled()) << "a running transfer holds the box";
  EXPECT_TRUE(errors_.messages.empty());
}

// Each of the operator's choices through the controls ends the watch: the port that comes
// back stays closed. Past a retry it stays so too: tests/session.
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
    // A watch still on would open the port as soon as it is back, and end then.
    ASSERT_TRUE(PumpUntil([&] { return !Form().Session().WatchingLostPort(); }));
    EXPECT_FALSE(Form().Session().Connected());
  }
}

}  // namespace
}  // namespace tamrin::test
