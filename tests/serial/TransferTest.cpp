#include <gtest/gtest.h>

#include <QTextDocument>

#include <string>
#include <vector>

#include "Printable.h"
#include "SerialFixture.h"
#include "Succeeded.h"
#include "serial/ComPort.h"

namespace tamrin::test {
namespace {

using Lines = std::vector<std::string>;

// The transfer through the window's controls: what each control shows and sends; what the
// session sends and decodes is in tests/session.
class Transfer : public SerialFixture {};

TEST_F(Transfer, FirstListedPortIsSelectedAtStartUp) {
  ASSERT_EQ(Form().PortSel.Items(), Lines{ChipPort()});
  EXPECT_EQ(Form().PortSel.ItemIndex(), 0);
  EXPECT_EQ(Form().PortSel.Text().toStdString(), ChipPort());
  // The field is narrower than the path: its tip names all of it.
  QTextDocument tip;
  tip.setHtml(Form().PortSel.toolTip());
  EXPECT_EQ(tip.toPlainText().toStdString(), ChipPort());
}

TEST_F(Transfer, TickingTheBoxOpensThePortAndHoldsTheList) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_FALSE(Form().PortSel.isEnabled());

  Form().CheckBox_Port.click();
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_TRUE(Form().PortSel.isEnabled());
  EXPECT_EQ(Form().PortSel.ItemIndex(), 0) << "the selection stays for the next open";
}

TEST_F(Transfer, StartFromAClosedPortConnectsFirst) {
  Form().Button1.click();
  EXPECT_TRUE(Form().Session().Connected());
  EXPECT_TRUE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Stop");
  EXPECT_TRUE(Form().Button1.isEnabled());
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_FALSE(Form().CheckBox_Port.isEnabled());

  Form().Button1.click();
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_TRUE(Form().Session().Connected()) << "Stop leaves the port open";
}

TEST_F(Transfer, StartsTipSaysWhatItSends) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Form().Button1.toolTip(), "Sends a CR to the chip: starts its transfer");
  Form().Button1.click();
  ASSERT_TRUE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.toolTip(), "Sends RS to the chip: stops its transfer");
  Form().Button1.click();
  EXPECT_EQ(Form().Button1.toolTip(), "Sends a CR to the chip: starts its transfer");
}

struct CommandCase {
  void (TForm1::*press)(QObject*);
  std::string bytes;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  *os << Printable(c.bytes);
}

class Command : public Transfer, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(Command, ButtonSendsExactlyItsLine) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  (Form().*(GetParam().press))(nullptr);
  EXPECT_EQ(chip_.ReadAtLeast(GetParam().bytes.size()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Buttons, Command,
                         testing::Values(CommandCase{&TForm1::Button5Click, "INIT\r"},
                                         CommandCase{&TForm1::Button3Click, "W-\r"},
                                         CommandCase{&TForm1::Button10Click, "W+\r"},
                                         CommandCase{&TForm1::Button4Click, "S-\r"},
                                         CommandCase{&TForm1::Button11Click, "S+\r"},
                                         CommandCase{&TForm1::Button6Click, "D+\r"},
                                         CommandCase{&TForm1::Button7Click, "D-\r"},
                                         CommandCase{&TForm1::Button8Click, "G-\r"},
                                         CommandCase{&TForm1::Button9Click, "G+\r"}));

// Timer1 sends the session's test blocks between DI and AI, and wakes the console for
// nothing else.
TEST_F(Transfer, TheTimerSendsTestBlocksOnlyBetweenDiAndAi) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_FALSE(Form().Timer1.Running());
  Form().Button6.click();
  EXPECT_TRUE(Form().Timer1.Running());
  const std::string first = chip_.ReadAtLeast(3 + 39);
  EXPECT_EQ(first.substr(0, 10), "D+\rRAW=32\r") << "a test block on the timer's tick";

  Form().Button7.click();
  EXPECT_FALSE(Form().Timer1.Running()) << "an idle console is not woken for test blocks";
}

TEST_F(Transfer, ClosingTheWindowWhileStartedSendsOneStop) {
  Form().Button1.click();
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
  Form().Button6Click(nullptr);
  EXPECT_EQ(chip_.ReadAtLeast(3), "D+\r");
  DestroyForm();
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(chip_.ReadAvailable(), "RS\r") << "no D- and nothing after the stop";
}

TEST_F(Transfer, ClosingTheWindowWhileIdleSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  DestroyForm();
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(chip_.ReadAvailable(), "");
}

// The port's own send queue, without a window.
class TransferOnThePort : public PortOnAChip {};

TEST_F(TransferOnThePort, SendsTheDriverCannotTakeYetGoOutLaterInOrder) {
  serial::TComPort port(Host());
  port.Port = ChipPort();
  ASSERT_TRUE(Succeeded(port.Open()));
  std::string expected;
  for (int i = 0; i < 4000; ++i) {  // far more than a pseudo-terminal buffers
    const std::string line = "IHR=" + std::to_string(i) + "\r";
    port.Send(line);
    expected += line;
  }
  EXPECT_EQ(chip_.ReadAtLeast(expected.size()), expected);
}

}  // namespace
}  // namespace tamrin::test
