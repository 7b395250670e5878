#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "../detector/SyntheticEcg.h"
#include "EventLoop.h"
#include "FormFixture.h"
#include "PseudoTerminal.h"
#include "device/TrendHistory.h"
#include "report/Report.h"
#include "widgets/TrendsWindow.h"

namespace tamrin::test {
namespace {

using device::TrendKey;
using device::WallMillis;
using widgets::TrendsWindow;

constexpr WallMillis kSecond = 1000;
constexpr WallMillis kMinute = 60 * kSecond;

// The colours each strip's lines are drawn in, top to bottom: the value labels' for IHR, HR,
// SD and HF.
const std::vector<std::vector<QColor>> kStripColors = {
    {Qt::black, QColor(0, 128, 0)}, {QColor(255, 0, 0)},   {QColor(0, 0, 255)},
    {QColor(176, 0, 176)},          {QColor(0, 128, 128)}, {QColor(150, 80, 0)},
    {QColor(96, 96, 160)}};
const QColor kMarkColor(96, 96, 96);
const QColor kSkippedColor(160, 0, 0);

bool Holds(const QImage& picture, const QRect& area, const QColor& color) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (picture.pixelColor(x, y).rgb() == color.rgb()) return true;
  return false;
}

// The rows of an area that hold a colour: the first and the last, -1 when none does.
std::pair<int, int> RowsHolding(const QImage& picture, const QRect& area, const QColor& color) {
  int first = -1;
  int last = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (picture.pixelColor(x, y).rgb() != color.rgb()) continue;
      if (first < 0) first = y;
      last = y;
      break;
    }
  }
  return {first, last};
}

// The console with a pseudo-terminal as its chip, the session's wall clock played by the
// test, a minute ahead of the real one.
class Trends : public FormFixture {
 protected:
  Trends() {
    PublishVirtualPort("chip0", chip_.Path());
    MakeForm();
    start_ = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count() +
             kMinute;
    now_ = start_;
    Form().Session().SetWallClock([this] { return now_; });
  }
  // The window marks its last Stop as it closes, on this fixture's clock: it goes first.
  ~Trends() override { DestroyForm(); }
  void At(WallMillis offset) {
    now_ = start_ + offset;
    Form().Session().Received().trends.SetNow(now_);
  }
  void Feed(std::string_view bytes) { Form().Session().Receive(bytes); }
  // A chip's session, one second a step: a beat every second, the analysis every 5 s, the
  // values rising and falling so that every strip has a shape.
  void FeedSession(WallMillis from, int seconds) {
    for (int s = 0; s < seconds; ++s) {
      At(from + s * kSecond);
      const double wave = std::sin(s / 40.0);
      std::string lines = "IHR=0" + std::to_string(70 + std::lround(12 * wave)) + "\r";
      if (s % 5 == 0) {
        lines += "HR=0" + std::to_string(70 + std::lround(8 * wave)) + "\r";
        lines += "SD=0" + std::to_string(45 + std::lround(20 * wave)) + "\r";
        lines += "HF=0" + std::to_string(300 + std::lround(200 * wave)) + "\r";
        lines += "LF=0" + std::to_string(500 - std::lround(300 * wave)) + "\r";
        lines += "TP=" + std::to_string(1500 + std::lround(500 * wave)) + "\r";
        lines += "VL=0" + std::to_string(200 + std::lround(100 * wave)) + "\r";
        lines += "WL=0" + std::to_string(s < seconds / 2 ? 64 : 128) + "\r";
      }
      Feed(lines);
    }
    Form().Frames.Flush();
  }
  TrendsWindow& Window() { return *Form().Trends(); }
  void Open() {
    ASSERT_TRUE(ShowActive());
    QTest::keyClick(&Form(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(Form().Trends());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Form().Frames.Flush();
    PumpFor(std::chrono::milliseconds(20));
  }
  QImage OnScreen() { return Window().grab().toImage(); }
  // What the screen shows of the window, as its last paints left it.
  QImage Shown() {
    return Window()
        .windowHandle()
        ->screen()
        ->grabWindow(Window().winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  QAction* Action(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  void Wheel(int notches) {
    const QPointF at = Window().PlotArea(0).center();
    QWheelEvent wheel(at, Window().mapToGlobal(at), {}, {0, 120 * notches}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Window(), &wheel);
  }

  PseudoTerminal chip_;
  WallMillis start_ = 0;
  WallMillis now_ = 0;  // the session's wall clock, as the test plays it
};

TEST_F(Trends, OpenWithCtrlTAndFromTheChartsMenuAndDrawNothingClosed) {
  ASSERT_TRUE(ShowActive());
  EXPECT_FALSE(Form().Trends()) << "nothing is made before the operator asks";
  Open();
  EXPECT_TRUE(Window().isVisible());
  EXPECT_TRUE(Window().isWindow());
  EXPECT_EQ(Window().windowTitle(), "Tamrin trends");
  EXPECT_EQ(Window().StripCount(), 9u);
  FeedSession(0, 20);
  PumpFor(std::chrono::milliseconds(300));
  Form().Frames.Flush();
  PumpFor(std::chrono::milliseconds(20));
  const std::uint64_t painted = Window().Paints();
  EXPECT_GT(painted, 0u);

  Window().close();
  EXPECT_FALSE(Window().isVisible());
  FeedSession(20 * kSecond, 20);
  PumpFor(std::chrono::milliseconds(400));
  EXPECT_EQ(Window().Paints(), painted) << "drawn while closed";

  QAction* trends = Action(Form().Chart1.Menu(), QStringLiteral("Trends\u2026"));
  ASSERT_NE(trends, nullptr);
  TrendsWindow* const made = Form().Trends();
  trends->trigger();
  EXPECT_EQ(Form().Trends(), made);
  EXPECT_TRUE(Window().isVisible());
  EXPECT_TRUE(PumpUntil([&] { return Window().Paints() > painted; }));
}

// Every strip shows its lines in their colours, scaled to fill it; a skipped value shows in
// its strip's corner in red, the strips without one keep theirs grey.
TEST_F(Trends, StripsShowTheirLinesInTheirColoursScaledToWhatTheyShow) {
  FeedSession(0, 600);
  At(600 * kSecond);
  Feed("SD=abc\rSD=\r");
  Open();
  const QImage picture = OnScreen();
  const auto shown = Window().Shown();
  ASSERT_TRUE(shown);
  // Whole milliseconds to a pixel column: 5 minutes, give or take a column.
  EXPECT_NEAR(static_cast<double>(shown->to - shown->from), 5 * kMinute, 5 * kMinute / 500.0);
  // Below the chip's strips, the signal's rolling measures: empty without a raw signal.
  ASSERT_EQ(Window().StripCount(), kStripColors.size() + 2);
  for (std::size_t strip = 0; strip < kStripColors.size(); ++strip) {
    SCOPED_TRACE(strip);
    const QRect plot = Window().PlotArea(strip);
    // Below the legend's line, where only the traces draw in colour.
    const QRect traces = plot.adjusted(1, 20, -1, -1);
    for (const QColor& color : kStripColors[strip])
      EXPECT_TRUE(Holds(picture, traces, color)) << color.name().toStdString();
    // The window length steps once; the other figures wander up and down.
    if (strip + 1 != kStripColors.size()) {
      int top = plot.bottom();
      int bottom = plot.top();
      for (const QColor& color : kStripColors[strip]) {
        const auto [first, last] = RowsHolding(picture, traces, color);
        top = std::min(top, first);
        bottom = std::max(bottom, last);
      }
      EXPECT_GT(bottom - top, plot.height() * 2 / 5) << "the values fill their strip's scale";
    }
    const QRect corner(plot.right() - plot.width() / 3, plot.top(), plot.width() / 3, 18);
    EXPECT_EQ(Holds(picture, corner, kSkippedColor), strip == 1);
  }
  EXPECT_EQ(Form().Session().Received().trends.Skipped(TrendKey::kSdnn), 2u);
}

// Start, INIT, Reset and Stop go out to the chip and into the trends as marks across every
// strip; Reset empties the panes, not the trends, and nor does a new connection.
TEST_F(Trends, MarkWhatTheOperatorDidAcrossEveryStrip) {
  Open();
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  FeedSession(0, 60);
  struct Press {
    const char* mark;
    QAbstractButton& button;
    std::string sent;
  } presses[] = {{"Start", Form().Button1, "\r"},
                 {"INIT", Form().Button5, "INIT\r"},
                 {"Reset", Form().Button2, ""},
                 {"Stop", Form().Button1, "RS\r"}};
  WallMillis at = 60 * kSecond;
  std::vector<WallMillis> times;
  for (Press& press : presses) {
    At(at);
    times.push_back(start_ + at);
    press.button.click();
    if (!press.sent.empty()) {
      EXPECT_EQ(chip_.ReadAtLeast(press.sent.size()), press.sent);
    }
    // The chip answers over the line; the console reads it in a frame of its own.
    At(at + 5 * kSecond);
    chip_.Write("HR=075\rSD=050\rHF=0310\rLF=0490\rTP=1510\rVL=0210\rWL=064\rIHR=074\r");
    const std::size_t before = Form().Session().Received().trends.Count();
    ASSERT_TRUE(
        PumpUntil([&] { return Form().Session().Received().trends.Count() >= before + 8; }));
    at += 20 * kSecond;
  }
  EXPECT_EQ(Form().Memo4.Count(), 14u) << "Reset emptied the pane of what came before it";
  // The port closed and opened again: the chip's next answer adds to the trends.
  Form().CheckBox_Port.click();
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  At(at);
  chip_.Write("HR=076\r");
  ASSERT_TRUE(PumpUntil([&] {
    return Form().Session().Received().trends.Count() == 60u + 12 * 7 + 4 * 8 + 1;
  })) << "the trends keep everything";
  const std::deque<device::TrendMark>& marks = Form().Session().Received().trends.Marks();
  ASSERT_EQ(marks.size(), 4u);
  Form().Frames.Flush();
  PumpFor(std::chrono::milliseconds(20));
  const QImage picture = OnScreen();
  for (std::size_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(presses[n].mark);
    EXPECT_EQ(marks[n].name, presses[n].mark);
    EXPECT_EQ(marks[n].time, times[n]);
    const std::optional<QPoint> x = Window().PositionOf(0, marks[n].time, 0);
    ASSERT_TRUE(x);
    for (std::size_t strip = 0; strip < Window().StripCount(); ++strip) {
      const QRect plot = Window().PlotArea(strip);
      EXPECT_EQ(picture.pixelColor(x->x(), plot.top() + plot.height() * 2 / 3).rgb(),
                kMarkColor.rgb())
          << "strip " << strip;
    }
  }
}

// Rec and its release are marked as the operator's other acts are; in the whole session
// the names stand apart from the caption and from each other, the first mark's too.
TEST_F(Trends, RecordingIsMarkedAndNamesKeepClearOfTheCaption) {
  Form().Session().SetRecordPlace((root_.path() + "/recordings").toStdString(), {});
  Form().CheckBox_Port.click();
  ASSERT_TRUE(Form().Session().Connected());
  At(0);
  Form().Button1.click();  // Start, at the session's first moment
  FeedSession(0, 60);
  At(60 * kSecond);
  Form().ButtonRec.click();
  ASSERT_TRUE(Form().Session().Recording().On());
  FeedSession(60 * kSecond, 2);  // the next second: two names close together
  At(62 * kSecond);
  Form().ButtonRec.click();
  ASSERT_FALSE(Form().Session().Recording().On());
  FeedSession(62 * kSecond, 600);
  const std::deque<device::TrendMark>& marks = Form().Session().Received().trends.Marks();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[1].name, "Rec");
  EXPECT_EQ(marks[1].time, start_ + 60 * kSecond);
  EXPECT_EQ(marks[2].name, "Rec stop");
  EXPECT_EQ(marks[2].time, start_ + 62 * kSecond);

  Open();
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole session" : "last 5 minutes");
    if (whole) Window().ShowWholeSession();
    Form().Frames.Flush();
    PumpFor(std::chrono::milliseconds(20));
    const QRect caption = Window().CaptionArea();
    const std::vector<QRect> names = Window().MarkNameAreas();
    EXPECT_EQ(names.empty(), !whole) << "the marks are more than 5 minutes back";
    for (std::size_t n = 0; n < names.size(); ++n) {
      EXPECT_FALSE(names[n].intersects(caption)) << "name " << n;
      EXPECT_LT(names[n].bottom(), Window().PlotArea(0).top()) << "name " << n;
      if (n > 0) {
        EXPECT_FALSE(names[n].intersects(names[n - 1])) << "name " << n;
      }
    }
    if (whole) {
      ASSERT_GE(names.size(), 2u);
      const std::optional<QPoint> start = Window().PositionOf(0, marks[0].time, 0);
      ASSERT_TRUE(start);
      EXPECT_TRUE(names[0].left() <= start->x() && start->x() <= names[0].right())
          << "Start's name stands over its line";
    }
  }
}

// The signal's own beats give the rolling measures their strips, named with their window
// and unit; LF/HF once the beats span two minutes.
TEST_F(Trends, SignalsRollingMeasuresShowWithTheirUnits) {
  constexpr int kSeconds = 150;
  const std::vector<std::uint8_t> samples =
      analysis::testing::MakeEcg(analysis::testing::SinusRhythm(75, kSeconds), {}, 5).samples;
  // A second of raw blocks at a time, the wall clock moving with them.
  constexpr std::size_t kSecondSamples = 256;
  for (std::size_t at = 0; at + kSecondSamples <= samples.size(); at += kSecondSamples) {
    At(static_cast<WallMillis>(at) * 4);
    std::string blocks;
    for (std::size_t block = at; block < at + kSecondSamples; block += 32) {
      blocks += "RAW=32\r";
      blocks.append(reinterpret_cast<const char*>(samples.data() + block), 32);
    }
    Feed(blocks);
  }
  Open();
  const device::TrendHistory& trends = Form().Session().Received().trends;
  ASSERT_EQ(Window().StripCount(), 9u);
  const QString times = Window().StripText(7);
  const QString ratio = Window().StripText(8);
  EXPECT_TRUE(times.startsWith(QStringLiteral("RMSSD 5 min (ms) "))) << times.toStdString();
  EXPECT_TRUE(times.contains(QStringLiteral(", SDNN 5 min (ms) "))) << times.toStdString();
  EXPECT_FALSE(times.contains(QStringLiteral("none"))) << times.toStdString();
  EXPECT_TRUE(ratio.startsWith(QStringLiteral("LF/HF 5 min "))) << ratio.toStdString();
  EXPECT_FALSE(ratio.contains(QStringLiteral("none"))) << ratio.toStdString();
  std::size_t rmssd = 0;
  std::size_t ratios = 0;
  trends.ForEach(0, trends.Count(), [&](const device::TrendPoint& point) {
    rmssd += point.key == TrendKey::kSignalRmssd;
    ratios += point.key == TrendKey::kSignalLfHf;
  });
  EXPECT_GT(rmssd, 150u) << "one a beat";
  EXPECT_GT(ratios, 20u);
  EXPECT_LT(ratios, rmssd / 3) << "LF/HF waits for two minutes of beats";
  const QImage picture = OnScreen();
  const QRect plot = Window().PlotArea(7);
  EXPECT_TRUE(Holds(picture, plot.adjusted(1, 20, -1, -1), QColor(0, 112, 192)));
}

TEST_F(Trends, ZoomOutToTheWholeSessionAndBack) {
  FeedSession(0, 2 * 3600);
  Open();
  const auto span = [&] { return Window().Shown()->to - Window().Shown()->from; };
  const auto fiveMinutes = [&] { return std::abs(span() - 5 * kMinute) < 5 * kMinute / 500; };
  EXPECT_TRUE(fiveMinutes());
  for (int notch = 0; notch < 10 && !Window().WholeSession(); ++notch)
    Wheel(-1);
  ASSERT_TRUE(Window().WholeSession());
  const device::TrendHistory& trends = Form().Session().Received().trends;
  EXPECT_LE(Window().Shown()->from, *trends.First());
  EXPECT_GE(Window().Shown()->to, *trends.Last());
  EXPECT_LT(span(), 2 * (*trends.Last() - *trends.First()));
  Wheel(1);
  EXPECT_FALSE(Window().WholeSession());
  EXPECT_LT(span(), 2 * 3600 * kSecond) << "one notch in shows less than the session";
  Action(Window().Menu(), QStringLiteral("Whole session"))->trigger();
  EXPECT_TRUE(Window().WholeSession());
  Action(Window().Menu(), QStringLiteral("Last 5 minutes"))->trigger();
  EXPECT_TRUE(fiveMinutes());
}

// The value nearest the mouse is marked, with its key, value and time; a picture leaves the
// marker and the readout out.
TEST_F(Trends, HoverShowsTheNearestValueWithItsTime) {
  FeedSession(0, 300);
  Open();
  const QImage plain = OnScreen();
  const device::TrendHistory& trends = Form().Session().Received().trends;
  // The last TP value: strip 4.
  std::optional<device::TrendPoint> total;
  trends.ForEach(0, trends.Count(), [&](const device::TrendPoint& point) {
    if (point.key == TrendKey::kTotalPower) total = point;
  });
  ASSERT_TRUE(total);
  const std::optional<QPoint> at = Window().PositionOf(4, total->time, total->value);
  ASSERT_TRUE(at);
  QTest::mouseMove(&Window(), *at + QPoint(2, 1));
  PumpFor(std::chrono::milliseconds(20));
  ASSERT_TRUE(Window().Hovered());
  EXPECT_EQ(Window().Hovered()->point, *total);
  EXPECT_EQ(Window().Readout().toStdString(),
            "TP " + std::to_string(std::lround(total->value)) + " at " +
                QDateTime::fromMSecsSinceEpoch(total->time).toString("HH:mm:ss").toStdString());
  EXPECT_NE(OnScreen(), plain);
  EXPECT_EQ(Window().Picture(), plain);
  QTest::mouseMove(&Window(), QPoint(2, 2));
  EXPECT_FALSE(Window().Hovered());
}

// The window moves on by whole columns and draws only what changed; after any run of such
// steps it shows what one whole paint draws: dense and sparse values, values beyond the scale,
// gaps that break a trace, skipped values, marks, in the last minutes and the whole session.
TEST_F(Trends, StepsDrawnInPartsShowWhatAWholePaintShows) {
  FeedSession(0, 200);
  Open();
  std::mt19937 random(3);
  WallMillis at = 200 * kSecond;
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole session" : "last minutes");
    if (whole) Window().ShowWholeSession();
    for (int round = 0; round < 120; ++round) {
      at += random() % 16 == 0 ? 70 * kSecond : 100 + static_cast<WallMillis>(random() % 900);
      At(at);
      std::string lines;
      for (std::size_t n = random() % 4; n > 0; --n)
        lines += "IHR=" + std::to_string(60 + random() % 30) + "\r";
      if (random() % 3 == 0) {
        // Now and then far beyond what the strip's scale held.
        const int wide = random() % 10 == 0 ? 5000 : 100;
        lines += "HF=" + std::to_string(random() % wide) +
                 "\rTP=" + std::to_string(1000 + random() % 1000) + "\r";
      }
      if (random() % 7 == 0) lines += "SD=-\r";
      Feed(lines);
      if (random() % 11 == 0) Form().Button5.click();  // INIT: a mark, with the port closed
      // A value hovered, whose marker then moves on with the strip.
      if (round == 10) {
        QTest::mouseMove(&Window(), Window().PlotArea(1).center());
        EXPECT_TRUE(Window().Hovered());
      }
      Form().Frames.Flush();
      QApplication::processEvents();
      const QImage shown = Shown();
      Window().repaint();
      ASSERT_TRUE(shown == Shown()) << "round " << round;
    }
  }
}

// Runs a reader from Debian on a file and gives what it printed.
std::string Read(const QString& program, const QStringList& arguments) {
  QProcess reader;
  reader.start(program, arguments);
  reader.waitForFinished(60'000);
  return reader.readAllStandardOutput().trimmed().toStdString();
}

// The values saved from the menu, read back by Python's csv module with the times parsed by
// its datetime: what was fed, every value in order. A save that fails names its file.
TEST_F(Trends, SavedValuesReadBackInPythonsCsv) {
  FeedSession(0, 30);
  At(31 * kSecond + 250);
  Feed("TP=-12\rLF=0.5\rHF=1e3\rHR=x\r");
  Open();
  const QString path = root_.path() + "/trends.csv";
  Window().Prompt().SetDialog([&](const QString&, const QString&, const QString&) { return path; });
  Action(Window().Menu(), QStringLiteral("Save values\u2026"))->trigger();
  EXPECT_TRUE(errors_.messages.empty());
  const QJsonArray rows =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(Read(
              "/usr/bin/python3",
              {"-c",
               "import csv, json, sys, datetime\n"
               "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
               "out = [rows[0]] + [[round(datetime.datetime.fromisoformat(t).timestamp() * 1000),"
               " k, float(v)] for t, k, v in rows[1:]]\n"
               "print(json.dumps(out))",
               path})))
          .array();
  const device::TrendHistory& trends = Form().Session().Received().trends;
  ASSERT_EQ(static_cast<std::size_t>(rows.size()), trends.Count() + 1);
  EXPECT_EQ(rows[0].toArray().toVariantList(), QVariantList({"time", "key", "value"}));
  for (std::size_t i = 0; i < trends.Count(); ++i) {
    const device::TrendPoint point = trends.Point(i);
    const QJsonArray row = rows[static_cast<int>(i) + 1].toArray();
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(static_cast<WallMillis>(row[0].toDouble()), point.time) << i;
    EXPECT_EQ(row[1].toString().toStdString(), device::TrendKeyName(point.key)) << i;
    EXPECT_EQ(row[2].toDouble(), point.value) << i;
  }
  EXPECT_EQ(rows.last().toArray()[2].toDouble(), 1000.0);

  Window().Prompt().SetDialog(
      [](const QString&, const QString&, const QString&) { return "/proc/no-such/trends.csv"; });
  Action(Window().Menu(), QStringLiteral("Save values\u2026"))->trigger();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_TRUE(
      errors_.messages[0].starts_with("Cannot save the trends to /proc/no-such/trends.csv\r"))
      << errors_.messages[0];
}

// The saved picture, read by Qt's PNG reader and file(1): the window's size, every strip's
// colours in it; SVG as well.
TEST_F(Trends, SavedPictureHoldsTheStripsColours) {
  FeedSession(0, 300);
  Open();
  const QString folder = root_.path();
  ASSERT_TRUE(Window().SavePicture(folder + "/trends.png"));
  EXPECT_EQ(Read("file", {"-b", folder + "/trends.png"}).substr(0, 14), "PNG image data");
  const QImage saved(folder + "/trends.png");
  ASSERT_EQ(saved.size(), Window().size());
  for (std::size_t strip = 0; strip < kStripColors.size(); ++strip) {
    for (const QColor& color : kStripColors[strip])
      EXPECT_TRUE(Holds(saved, Window().PlotArea(strip), color)) << strip;
  }
  ASSERT_TRUE(Window().SavePicture(folder + "/trends.svg"));
  EXPECT_NE(Read("file", {"-b", folder + "/trends.svg"}).find("SVG"), std::string::npos);
}

// "Report of a recording…": the folder asked for begins in the recordings' folder; the
// report of the one chosen is written and handed to the system's browser; a folder that is
// no recording, or a browser that will not come, is said in the error box; a cancel does
// nothing.
TEST_F(Trends, ReportOfARecordingIsWrittenAndOpened) {
  const QString base = root_.path() + "/recordings";
  Form().Session().SetRecordPlace(base.toStdString(), {});
  Form().ButtonRec.click();
  ASSERT_TRUE(Form().Session().Recording().On());
  const QString recording = QString::fromStdString(Form().Session().Recording().Folder().string());
  FeedSession(0, 20);
  Form().ButtonRec.click();
  ASSERT_FALSE(Form().Session().Recording().On());
  Open();
  QAction* report = Action(Window().Menu(), QStringLiteral("Report of a recording\u2026"));
  ASSERT_NE(report, nullptr);

  widgets::RecordingReport& reports = Form().RecordingReports();
  reports.SetWriter([](const std::string& folder) -> Result<std::string> {
    Result<std::filesystem::path> written = report::WriteReport(folder);
    if (!written) return std::move(written).TakeFailure();
    return written->string();
  });
  QString chosen;
  QString startedIn;
  reports.SetDialog([&](QWidget*, const QString&, const QString& folder) {
    startedIn = folder;
    return chosen;
  });
  std::vector<QString> opened;
  bool browser = true;
  reports.SetOpener([&](const QString& path) {
    opened.push_back(path);
    return browser;
  });

  // Written on a worker: the page opens, or the error shows, once it is done.
  const auto trigger = [&] {
    report->trigger();
    EXPECT_TRUE(PumpUntil([&] { return reports.Writing().isEmpty(); }));
  };

  // Cancelled: nothing written, nothing opened.
  trigger();
  EXPECT_EQ(startedIn, base);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(QFileInfo::exists(recording + "/report.html"));

  chosen = recording;
  trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], recording + "/report.html");
  EXPECT_GT(QFileInfo(opened[0]).size(), 1000);
  EXPECT_TRUE(errors_.messages.empty());

  chosen = root_.path() + "/ports";
  trigger();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_TRUE(
      errors_.messages[0].starts_with("Cannot write the report of " + chosen.toStdString() + "\r"))
      << errors_.messages[0];
  EXPECT_EQ(opened.size(), 1u);

  chosen = recording;
  browser = false;
  trigger();
  ASSERT_EQ(errors_.messages.size(), 2u);
  EXPECT_EQ(errors_.messages[1], "The report is written to " + recording.toStdString() +
                                     "/report.html\rbut no program would open it");
}

// While a report is being written the window goes on: its frames show what comes, the
// trends window's title names the report, and a second request is refused with a word;
// the page opens when the report is done.
TEST_F(Trends, AReportBeingWrittenLeavesTheWindowLive) {
  Open();
  QAction* report = Action(Window().Menu(), QStringLiteral("Report of a recording\u2026"));
  ASSERT_NE(report, nullptr);
  const QString title = Window().windowTitle();
  widgets::RecordingReport& reports = Form().RecordingReports();
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  reports.SetWriter([&](const std::string& folder) -> Result<std::string> {
    std::unique_lock lock(mutex);
    // Bounded, so that a failing test still ends.
    released.wait_for(lock, std::chrono::seconds(30), [&] { return release; });
    return folder + "/report.html";
  });
  reports.SetDialog([&](QWidget*, const QString&, const QString&) { return root_.path(); });
  std::vector<QString> opened;
  reports.SetOpener([&](const QString& path) {
    opened.push_back(path);
    return true;
  });
  const auto letGo = [&] {
    {
      const std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
  };

  report->trigger();
  EXPECT_FALSE(reports.Writing().isEmpty());
  EXPECT_TRUE(Window().windowTitle().contains(QStringLiteral("writing the report of")))
      << Window().windowTitle().toStdString();
  // The window's own turn runs meanwhile: a line that comes is shown by the next frame.
  Form().Session().Receive("HR=077\r");
  EXPECT_TRUE(PumpUntil([&] { return Form().Label5.Caption() == "HR= 77"; }));
  report->trigger();
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_TRUE(errors_.messages[0].starts_with("The report of ")) << errors_.messages[0];
  EXPECT_TRUE(opened.empty());

  letGo();
  EXPECT_TRUE(PumpUntil([&] { return !opened.empty(); }));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], root_.path() + "/report.html");
  EXPECT_EQ(Window().windowTitle(), title);
  EXPECT_EQ(errors_.messages.size(), 1u);
}

}  // namespace
}  // namespace tamrin::test
