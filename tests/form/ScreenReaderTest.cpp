// The console as a screen reader hears it, through the accessibility bus Orca reads: run by
// on-atspi.sh inside a private D-Bus session with the AT-SPI bus, on a private Xvfb. The chip
// is a pseudo-terminal sending known values; read_tree.py walks the accessible tree with
// pyatspi, asks for a change of values when it has read the first ones, and hears it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <string>

#include "EventLoop.h"
#include "FormFixture.h"
#include "PseudoTerminal.h"

namespace tamrin::test {
namespace {

using std::chrono::seconds;

// A raw block of 32 samples whose lowest is 64, highest 205 and last `last`.
std::string RawBlock(char last) {
  std::string block = "RAW=32\r";
  block += static_cast<char>(64);
  block += static_cast<char>(205);
  block.append(29, static_cast<char>(100));
  block += last;
  return block;
}

class ScreenReader : public FormFixture {
 protected:
  ScreenReader() {
    PublishVirtualPort("chip0", chip_.Path());
    MakeForm();
  }
  PseudoTerminal chip_;
};

TEST_F(ScreenReader, HearsTheControlsTheValuesThePanesTheChartAndTheTrends) {
  // Qt turns its bridge on once it has found the bus; without one there is nothing to test.
  ASSERT_TRUE(PumpUntil([] { return QAccessible::isActive(); }, seconds(20)))
      << "Qt's accessibility never came on: no AT-SPI bus (run through on-atspi.sh)";
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Form().CheckBox_Port.SetChecked(true);
  ASSERT_TRUE(Form().Session().Connected()) << "the pseudo-terminal did not open";
  chip_.Write("IHR=067\rHR=071\rSD=043\rHF=731\rBU=W064 S03 G2\r" + RawBlock(96));
  ASSERT_TRUE(PumpUntil([&] { return Form().Label4.ShownText() == "HF= 731"; }));
  Form().ShowTrends();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form().Trends()));
  Form().Frames.Flush();

  QProcess reader;
  reader.setProcessChannelMode(QProcess::SeparateChannels);
  std::string heard;
  bool changed = false;
  QObject::connect(&reader, &QProcess::readyReadStandardOutput, [&] {
    while (reader.canReadLine()) {
      const QByteArray line = reader.readLine();
      heard += line.toStdString();
      // The second values, once the reader has read the first.
      if (line.trimmed() == "CHANGE" && !changed) {
        changed = true;
        chip_.Write("IHR=068\rHR=072\rSD=044\rHF=732\r" + RawBlock(90));
      }
    }
  });
  reader.start(
      QStringLiteral(TAMRIN_TEST_PYTHON),
      {QStringLiteral(TAMRIN_READ_TREE), QString::number(QCoreApplication::applicationPid())});
  ASSERT_TRUE(reader.waitForStarted(10000)) << "python3 did not start";
  // The reader's questions are answered by this event loop.
  const bool done = PumpUntil([&] { return reader.state() == QProcess::NotRunning; }, seconds(150));
  if (!done) reader.kill();
  heard += reader.readAllStandardOutput().toStdString();
  const std::string said = reader.readAllStandardError().toStdString();
  ASSERT_TRUE(done) << "the reader did not finish\n" << heard << said;
  EXPECT_EQ(reader.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(reader.exitCode(), 0) << heard << said;
  EXPECT_TRUE(changed) << "the reader never asked for the change\n" << heard;
}

}  // namespace
}  // namespace tamrin::test
