#include <gtest/gtest.h>

#include <QTextDocument>

#include <string>
#include <vector>

#include "../form/FormState.h"
#include "Printable.h"
#include "SerialFixture.h"
#include "Succeeded.h"
#include "serial/ComPort.h"

namespace tamrin::test {
namespace {

using Lines = std::vector<std::string>;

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

TEST_F(Transfer, TickingTheBoxOpensThePortAndStartsAFreshLogLine) {
  Form().Button2Click(nullptr);
  Form().Session().Receive("HR=0");  // a partly received line
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(LinesOf(Form().Memo1), Lines{"Open COM port: "});
  EXPECT_EQ(LinesOf(Form().Memo2), (Lines{"HR=0", ""}));
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_FALSE(Form().PortSel.isEnabled());
  EXPECT_EQ(chip_.ReadAvailable(), "") << "opening puts no byte on the line";

  Form().CheckBox_Port.click();
  EXPECT_FALSE(Form().Session().Connected());
  EXPECT_EQ(LinesOf(Form().Memo1), (Lines{"Open COM port: ", "COM port closed"}));
  EXPECT_TRUE(Form().PortSel.isEnabled());
  EXPECT_EQ(Form().PortSel.ItemIndex(), 0) << "the selection stays for the next open";
}

TEST_F(Transfer, StartFromAClosedPortConnectsFirst) {
  Form().Button1.click();
  EXPECT_EQ(LinesOf(Form().Memo1), (Lines{"Open COM port: ", "Start transfer: "}));
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
  EXPECT_TRUE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Stop");
  EXPECT_TRUE(Form().Button1.isEnabled());
  EXPECT_TRUE(Form().CheckBox_Port.Checked());
  EXPECT_FALSE(Form().CheckBox_Port.isEnabled());

  Form().Button1.click();
  EXPECT_EQ(chip_.ReadAtLeast(3), "RS\r");
  EXPECT_EQ(Form().Memo1.Last(), "Stop transfer: ");
  EXPECT_FALSE(Form().Session().Started());
  EXPECT_EQ(Form().Button1.Caption(), "Start");
  EXPECT_TRUE(Form().CheckBox_Port.isEnabled());
  EXPECT_TRUE(Form().Session().Connected()) << "Stop leaves the port open";
}

TEST_F(Transfer, StartWithThePortOpenOnlyStarts) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(Form().Button1.toolTip(), "Sends a CR to the chip: starts its transfer");
  Form().Button1.click();
  EXPECT_EQ(LinesOf(Form().Memo1), (Lines{"Open COM port: ", "Start transfer: "}));
  EXPECT_EQ(chip_.ReadAtLeast(1), "\r");
  EXPECT_EQ(Form().Button1.toolTip(), "Sends RS to the chip: stops its transfer");
  Form().Button1.click();
  EXPECT_EQ(Form().Button1.toolTip(), "Sends a CR to the chip: starts its transfer");
}

TEST_F(Transfer, StartAbandonsARawBlockInProgress) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().Session().Receive("RAW=32\rab");
  Form().Button1.click();
  Form().Session().Receive("HR=9\r");
  Form().Frames.Flush();
  EXPECT_EQ(SampleIndex(), 2u);
  EXPECT_EQ(Form().Label5.Caption(), "HR= 9");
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
  EXPECT_EQ(LinesOf(Form().Memo1), Lines{"Open COM port: "}) << "commands log nothing";
}

TEST_P(Command, ButtonWithThePortClosedSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().CheckBox_Port.click();
  chip_.ReadAvailable();
  (Form().*(GetParam().press))(nullptr);
  Form().Button6Click(nullptr);  // the test signal on
  Form().Timer1Timer(nullptr);
  PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(chip_.ReadAvailable(), "");
  EXPECT_TRUE(errors_.messages.empty());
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

TEST_F(Transfer, ReportLinesFromTheChipReachTheWindow) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write("HR=072\rIHR=070\r");
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo3.Count() == 1; }));
  EXPECT_EQ(Form().Label5.Caption(), "HR= 72");
  EXPECT_EQ(Form().Label2.Caption(), "HR= 70");
}

TEST_F(Transfer, BytesSentBeforeTheOpenAreNeverDelivered) {
  chip_.Write("IHR=999\r");
  PumpFor(std::chrono::milliseconds(20));
  ASSERT_NO_FATAL_FAILURE(Connect());
  chip_.Write("IHR=060\r");
  ASSERT_TRUE(PumpUntil([&] { return Form().Memo3.Count() >= 1; }));
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(LinesOf(Form().Memo3), Lines{"IHR=060"});
}

TEST_F(Transfer, TestSignalGoesOutBetweenDiAndAi) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_FALSE(Form().Timer1.Running());
  Form().Button6.click();
  EXPECT_TRUE(Form().Timer1.Running());
  const std::string first = chip_.ReadAtLeast(3 + 2 * 39);
  ASSERT_GE(first.size(), 3u + 2 * 39);
  EXPECT_EQ(first.substr(0, 3), "D+\r");
  EXPECT_EQ(first.substr(3, 7), "RAW=32\r");
  const std::string samples = first.substr(10, 32);
  EXPECT_EQ(static_cast<unsigned char>(samples[0]), 80);
  EXPECT_EQ(static_cast<unsigned char>(samples[1]), 207);
  EXPECT_EQ(static_cast<unsigned char>(samples[31]), 192);
  EXPECT_EQ(first.substr(42, 7), "RAW=32\r");
  EXPECT_EQ(static_cast<unsigned char>(first[49]), 192);  // the sawtooth goes on

  Form().Button7.click();
  EXPECT_FALSE(Form().Timer1.Running()) << "an idle console is not woken for test blocks";
  std::string rest = first.substr(3 + 2 * 39);
  rest += chip_.ReadAtLeast(3);
  PumpFor(std::chrono::milliseconds(300));  // two ticks' time: nothing may follow the "D-"
  rest += chip_.ReadAvailable();
  ASSERT_GE(rest.size(), 3u);
  EXPECT_EQ(rest.substr(rest.size() - 3), "D-\r");
  EXPECT_EQ((rest.size() - 3) % 39, 0u) << "only whole test blocks before the D-";
}

TEST_F(Transfer, TestSignalWithThePortClosedStillAdvancesAndStartsWhenOpened) {
  Form().Button6Click(nullptr);  // "D+" goes nowhere
  EXPECT_TRUE(Form().Session().TestSignalOn());
  Form().Timer1Timer(nullptr);
  EXPECT_EQ(Form().Session().Counters().TestPhase, 224);
  ASSERT_NO_FATAL_FAILURE(Connect());
  const std::string block = chip_.ReadAtLeast(39);
  EXPECT_EQ(block.substr(0, 7), "RAW=32\r");
  EXPECT_EQ(static_cast<unsigned char>(block[7]), 192);
}

TEST_F(Transfer, InitFromTheChipRestartsTheTestSawtooth) {
  Form().Button6Click(nullptr);
  Form().Timer1Timer(nullptr);
  Form().Timer1Timer(nullptr);
  Form().Button2Click(nullptr);
  Form().Session().Receive("INIT\r");
  ASSERT_NO_FATAL_FAILURE(Connect());
  Form().Timer1Timer(nullptr);
  const std::string block = chip_.ReadAtLeast(39);
  EXPECT_EQ(static_cast<unsigned char>(block[7]), 80);
  EXPECT_EQ(static_cast<unsigned char>(block[8]), 207);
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

TEST_F(Transfer, SendsTheDriverCannotTakeYetGoOutLaterInOrder) {
  DestroyForm();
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
