#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <cmath>
#include <string>
#include <vector>

#include "EventLoop.h"
#include "FormFixture.h"
#include "Succeeded.h"
#include "device/Waveform.h"
#include "widgets/Placement.h"

namespace tamrin::test {
namespace {

using widgets::Chart;

class ChartInspection : public FormFixture {
 protected:
  ChartInspection() {
    MakeForm();
    Form().show();
    // A known ring: point i holds i * 7 mod 256.
    for (std::size_t i = 0; i < Form().Series1.Count(); ++i)
      Form().Series1.SetY(i, static_cast<double>(i * 7 % 256));
    Settle();
  }
  Chart& Plot() { return Form().Chart1; }
  void Settle() {
    Plot().ShowChanges();
    PumpFor(std::chrono::milliseconds(20));
  }
  // Where the point with this index is drawn, half-way down the plot.
  QPoint PositionOf(std::size_t index) {
    const QRect plot = Plot().PlotArea();
    const double x = plot.left() + static_cast<double>(index) * (plot.right() - plot.left()) /
                                       static_cast<double>(Form().Series1.Count() - 1);
    return {static_cast<int>(std::lround(x)), plot.center().y()};
  }
  void MoveTo(QPoint position) {
    QMouseEvent move(QEvent::MouseMove, position, Plot().mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&Plot(), &move);
    PumpFor(std::chrono::milliseconds(20));
  }
  QAction* Action(const QString& text) {
    for (QAction* action : Plot().Menu().actions())
      if (action->text() == text) return action;
    return nullptr;
  }
  // The chart as the screen shows it, marker and tags included.
  QImage OnScreen() { return Plot().grab().toImage(); }
};

TEST_F(ChartInspection, ThePointUnderTheMouseIsMarkedWithItsIndexAndValue) {
  const QImage before = OnScreen();
  // Several points share a pixel column; the mouse finds one of them.
  const QRect plot = Plot().PlotArea();
  const auto perColumn =
      static_cast<std::size_t>(std::ceil(1023.0 / static_cast<double>(plot.right() - plot.left())));
  for (const std::size_t index : {std::size_t{0}, std::size_t{300}, std::size_t{1023}}) {
    MoveTo(PositionOf(index));
    ASSERT_TRUE(Plot().Hovered().has_value());
    const std::size_t hovered = *Plot().Hovered();
    EXPECT_LE(hovered > index ? hovered - index : index - hovered, perColumn) << index;
    EXPECT_EQ(Plot().Readout(hovered).toStdString(),
              std::to_string(hovered) + ": " + std::to_string(hovered * 7 % 256));
  }
  EXPECT_NE(OnScreen(), before);
  // Outside the plot, and when the mouse leaves, the marker goes and the picture is as before.
  MoveTo(Plot().PlotArea().bottomRight() + QPoint(3, 3));
  EXPECT_EQ(Plot().Hovered(), std::nullopt);
  MoveTo(PositionOf(10));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&Plot(), &leave);
  PumpFor(std::chrono::milliseconds(20));
  EXPECT_EQ(Plot().Hovered(), std::nullopt);
  EXPECT_EQ(OnScreen(), before);
}

TEST_F(ChartInspection, FrozenPictureStaysWhileSamplesGoOnIntoTheRing) {
  QAction* freeze = Action("Freeze");
  ASSERT_NE(freeze, nullptr);
  freeze->trigger();
  ASSERT_TRUE(Plot().Frozen());
  EXPECT_EQ(freeze->text(), "Go on");
  const QImage frozen = OnScreen();
  // A raw block through the real receive path: the ring takes it, the picture does not.
  const std::uint32_t before = SampleIndex();
  Form().Session().Receive("RAW=32\r" + std::string(32, '\xc8'));
  Form().Frames.Flush();
  Settle();
  EXPECT_EQ(SampleIndex(), before + 32);
  EXPECT_EQ(Form().Series1.Y(device::RingPoint(before)), 200.0);
  EXPECT_EQ(OnScreen(), frozen);
  // Zooming works on the frozen picture too.
  Plot().ZoomTo({0, 100}, {0, 255});
  Settle();
  EXPECT_NE(OnScreen(), frozen);
  Plot().RestoreScales();
  Settle();
  EXPECT_EQ(OnScreen(), frozen);

  freeze->trigger();
  EXPECT_FALSE(Plot().Frozen());
  EXPECT_EQ(freeze->text(), "Freeze");
  Settle();
  EXPECT_NE(OnScreen(), frozen);
  EXPECT_EQ(Plot().ShownPoints()[device::RingPoint(before)].y(), 200.0);
}

// Runs a reader from Debian on a file and gives what it printed.
std::string Read(const QString& program, const QStringList& arguments) {
  QProcess reader;
  reader.start(program, arguments);
  reader.waitForFinished(60'000);
  return reader.readAllStandardOutput().trimmed().toStdString();
}

TEST_F(ChartInspection, SavedPointsAndPicturesReadBackInOtherTools) {
  const QString folder = root_.path();
  Form().Session().Received().counters.SampleIndex =
      1500;  // the next sample goes to point 1500 mod 1024 = 476
  ASSERT_TRUE(Succeeded(Plot().SavePoints(folder + "/points.csv")));
  const QJsonArray rows =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(
              Read("/usr/bin/python3", {"-c",
                                        "import csv, json, sys; "
                                        "print(json.dumps(list(csv.reader(open(sys.argv[1])))))",
                                        folder + "/points.csv"})))
          .array();
  ASSERT_EQ(rows.size(), 1025);
  EXPECT_EQ(rows[0].toArray().toVariantList(), QVariantList({"index", "value", "next"}));
  for (int i = 0; i < 1024; ++i) {
    const QJsonArray row = rows[i + 1].toArray();
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row[0].toString().toInt(), i);
    EXPECT_EQ(row[1].toString().toInt(), i * 7 % 256);
    EXPECT_EQ(row[2].toString(), i == 476 ? "1" : "0");
  }

  ASSERT_TRUE(Succeeded(Plot().SavePicture(folder + "/waveform.png")));
  EXPECT_EQ(Read("file", {"-b", folder + "/waveform.png"}).substr(0, 31),
            "PNG image data, 305 x 241, 8-bi");
  ASSERT_TRUE(Succeeded(Plot().SavePicture(folder + "/waveform.svg")));
  EXPECT_NE(Read("file", {"-b", folder + "/waveform.svg"}).find("SVG"), std::string::npos);

  const Result<> unsaved = Plot().SavePoints(folder + "/no-such-folder/points.csv");
  EXPECT_FALSE(unsaved.Ok());
  EXPECT_FALSE(unsaved.Reason().empty());
}

// A picture shows the waveform, not the inspection: no marker, no readout, no Frozen tag.
TEST_F(ChartInspection, APictureLeavesOutTheMarkerAndTheFrozenTag) {
  const QImage live = OnScreen();
  MoveTo(PositionOf(300));
  ASSERT_TRUE(Plot().Hovered().has_value());
  Action("Freeze")->trigger();
  Settle();
  EXPECT_NE(OnScreen(), live) << "the screen shows the tag";
  EXPECT_EQ(Plot().Picture(), live);
}

// The save dialogs start in the recordings' folder, and a save that fails names its file.
TEST_F(ChartInspection, SavingStartsInTheRecordingsFolderAndAFailureNamesTheFile) {
  const QString base = root_.path() + "/recordings";
  ASSERT_TRUE(QDir().mkpath(base));
  Form().Session().SetRecordPlace(base.toStdString(), {});
  const std::pair<QString, std::string> saves[] = {
      {QStringLiteral("Save picture\u2026"), "/proc/no-such/waveform.png"},
      {QStringLiteral("Save points\u2026"), "/proc/no-such/waveform.csv"}};
  for (const auto& [menuText, file] : saves) {
    SCOPED_TRACE(file);
    errors_.messages.clear();
    QString proposed;
    Plot().SetSaveDialog([&](const QString&, const QString& path, const QString&) {
      proposed = path;
      return QString::fromStdString(file);
    });
    Action(menuText)->trigger();
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QDir(base).absolutePath());
    ASSERT_EQ(errors_.messages.size(), 1u);
    // The path as the system writes it: with backslashes on Windows.
    const std::string shown = QDir::toNativeSeparators(QString::fromStdString(file)).toStdString();
    EXPECT_TRUE(errors_.messages[0].starts_with("Cannot save the waveform to " + shown + "\r"))
        << errors_.messages[0];
  }
}

TEST_F(ChartInspection, MenuHoldsTheWaveformsTools) {
  std::vector<std::string> texts;
  for (QAction* action : Plot().Menu().actions())
    if (!action->isSeparator()) texts.push_back(action->text().toStdString());
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Freeze", "Full scale", "Beat marks", "Copy picture",
                                      "Save picture\u2026", "Save points\u2026", "Trends\u2026"}));
  Plot().ZoomTo({10, 20}, {0, 100});
  Action("Full scale")->trigger();
  EXPECT_FALSE(Plot().Zoomed());
}

struct PlacementCase {
  QRect available;
  QPoint expected;
};

class WindowPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacement, KeepsTheWholeWindowOnTheScreen) {
  EXPECT_EQ(widgets::PlaceWithin({284, 274}, {656, 402}, GetParam().available),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacement,
    ::testing::Values(PlacementCase{{0, 0, 1920, 1080}, {284, 274}},   // room: where it was
                      PlacementCase{{0, 0, 800, 600}, {144, 198}},     // moved just enough
                      PlacementCase{{0, 0, 960, 600}, {284, 198}},     // (1920 x 1200 at 2x)
                      PlacementCase{{0, 30, 1024, 650}, {284, 274}},   // a panel above
                      PlacementCase{{100, 50, 600, 300}, {100, 50}},   // smaller than it
                      PlacementCase{{1920, 0, 800, 600}, {1920, 198}}  // a second screen
                      ));

TEST_F(ChartInspection, TheWindowOpensWhollyOnItsScreen) {
  const QRect available = Form().screen()->availableGeometry();
  EXPECT_TRUE(available.contains(Form().geometry()))
      << available.width() << "x" << available.height() << " holds no " << Form().x() << ","
      << Form().y() << " " << Form().width() << "x" << Form().height();
}

}  // namespace
}  // namespace tamrin::test
