// The console as a screen reader hears it, through the accessibility bus Orca reads: run by
// on-atspi.sh inside a private D-Bus session with the AT-SPI bus, on a private Xvfb. The chip
// is a pseudo-terminal sending known values; read_tree.py walks the accessible tree with
// pyatspi, asks for a change of values when it has read the first ones, and hears it. The
// events themselves, with their places in the text, are heard in this process too.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <string>

#include "EventLoop.h"
#include "FormFixture.h"
#include "HeardEvents.h"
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
  void Feed(std::string_view bytes) {
    Form().Session().Receive(bytes);
    Form().Frames.Flush();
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

TEST_F(ScreenReader, IsToldNewValuesNewLinesAndTheChartAtMostOnceASecond) {
  ASSERT_TRUE(PumpUntil([] { return QAccessible::isActive(); }, seconds(20)))
      << "Qt's accessibility never came on: no AT-SPI bus (run through on-atspi.sh)";
  const HeardEvents heard;
  Feed("HR=071\r");
  HeardEvents::All().clear();
  Feed("HR=072\rHF=733\r");

  const std::vector<Told> values = HeardEvents::Of(&Form().Label5, QAccessible::ValueChanged);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].value.toString(), "72");
  EXPECT_EQ(HeardEvents::Of(&Form().Label5, QAccessible::NameChanged).size(), 1u)
      << "a cached name stays true";
  EXPECT_TRUE(HeardEvents::Of(&Form().Label2, QAccessible::ValueChanged).empty())
      << "an unchanged value told";

  // Only the new lines, at the end of what the reader had: never the whole pane again.
  const std::vector<Told> inserted = HeardEvents::Of(&Form().Memo4, QAccessible::TextInserted);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0].position, QStringLiteral("HR=071").size());
  EXPECT_EQ(inserted[0].text, QStringLiteral("\nHR=072\nHF=733"));

  // The chart changes with every sample; a reader hears of it at most once a second.
  HeardEvents::All().clear();
  QElapsedTimer clock;
  clock.start();
  Feed("RAW=32\r" + std::string(32, 'a'));
  Feed("RAW=32\r" + std::string(32, 'b'));
  const auto described = [&] {
    return HeardEvents::Of(&Form().Chart1, QAccessible::DescriptionChanged).size();
  };
  if (clock.elapsed() < 900) {
    EXPECT_LE(described(), 1u) << "told twice within a second";
  }
  ASSERT_TRUE(
      PumpUntil([&] { return Form().Chart1.Description().contains("last value 98"); }, seconds(10)))
      << Form().Chart1.Description().toStdString();
  EXPECT_GE(described(), 1u);
}

}  // namespace
}  // namespace tamrin::test
