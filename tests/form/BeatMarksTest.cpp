// The beats the console finds in the chip's signal, marked on the waveform: off at first,
// and then nothing of them is drawn; on, a tick above each beat's R peak until its point is
// overwritten, drawn in parts as a whole paint draws it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "../detector/SyntheticEcg.h"
#include "FormFixture.h"
#include "device/Waveform.h"

namespace tamrin::test {
namespace {

namespace synthetic = analysis::testing;

const QColor kMarkColor(0, 0, 160);

// Raw blocks of these samples (whole blocks only) as the chip sends them, with a beat line
// now and then.
std::string RawBlocks(std::span<const std::uint8_t> samples) {
  std::string stream;
  for (std::size_t at = 0; at + 32 <= samples.size(); at += 32) {
    stream += "RAW=32\r";
    stream.append(reinterpret_cast<const char*>(samples.data() + at), 32);
    if (at / 32 % 5 == 0) stream += "IHR=072\r";
  }
  return stream;
}

std::string EcgStream(double seconds, std::uint32_t seed) {
  synthetic::Recording recording;
  recording.seconds = seconds;
  return RawBlocks(
      synthetic::MakeEcg(synthetic::SinusRhythm(75, seconds), recording, seed).samples);
}

int MarkPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixelColor(x, y) == kMarkColor ? 1 : 0;
  }
  return count;
}

class BeatMarks : public FormFixture {
 protected:
  BeatMarks() {
    MakeForm();
    Form().Button2Click(nullptr);
    Form().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  }
  widgets::Chart& Plot() { return Form().Chart1; }
  // The stream as the port delivers it, a frame after every few chunks.
  void Feed(std::string_view stream, std::size_t chunk = 64) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      Form().Session().Receive(stream.substr(at, chunk));
      if (at / chunk % 4 == 3) Frame();
    }
    Frame();
  }
  void Frame() {
    Form().Frames.Flush();
    QApplication::processEvents();
  }
  QAction* MarksAction() {
    for (QAction* action : Plot().Menu().actions())
      if (action->text() == "Beat marks") return action;
    return nullptr;
  }
  // The ring points that hold a beat the console found.
  std::size_t MarkedPoints() {
    std::size_t marked = 0;
    for (std::size_t point = 0; point < device::kRingPoints; ++point)
      marked += Plot().Marked(point) ? 1 : 0;
    return marked;
  }
};

TEST_F(BeatMarks, OffAtFirstAndThenTheChartDrawsNoneOfThem) {
  Feed(EcgStream(12, 2));
  QAction* action = MarksAction();
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->isCheckable());
  EXPECT_FALSE(action->isChecked());
  EXPECT_FALSE(Plot().BeatMarksShown());
  // The newest beats are marked, a tick for each whose point still holds its R peak.
  const device::BeatList& beats = Form().Session().Received().HeartBeats();
  ASSERT_GE(beats.Count(), 8u);
  EXPECT_TRUE(Plot().Marked(device::RingPoint(beats[beats.Count() - 1].sampleIndex)));
  const std::size_t marked = MarkedPoints();
  EXPECT_GE(marked, 3u);
  const QImage off = Plot().Picture();
  EXPECT_EQ(MarkPixels(off), 0);

  action->trigger();
  EXPECT_TRUE(Plot().BeatMarksShown());
  const QImage on = Plot().Picture();
  EXPECT_EQ(MarkPixels(on), static_cast<int>(5 * marked));
  action->trigger();
  EXPECT_TRUE(Plot().Picture() == off);

  // The same points without a mark: off, the chart drew exactly that.
  for (std::size_t point = 0; point < device::kRingPoints; ++point)
    Form().Series1.SetY(point, Form().Series1.Y(point));
  EXPECT_EQ(MarkedPoints(), 0u);
  action->trigger();
  EXPECT_TRUE(Plot().Picture() == off);
}

TEST_F(BeatMarks, AMarkGoesWhenItsPointIsOverwritten) {
  MarksAction()->trigger();
  Feed(EcgStream(12, 4));
  ASSERT_GE(MarkedPoints(), 3u);
  // A flat line on its way round the ring: no beat in it, and the old ones go as it passes.
  const std::string flat(512, '\x80');
  Feed(RawBlocks(std::span(reinterpret_cast<const std::uint8_t*>(flat.data()), flat.size())));
  const std::size_t halfWay = MarkedPoints();
  Feed(RawBlocks(std::span(reinterpret_cast<const std::uint8_t*>(flat.data()), flat.size())));
  EXPECT_LT(MarkedPoints(), halfWay);
  EXPECT_EQ(MarkedPoints(), 0u);
  EXPECT_EQ(MarkPixels(Shown(Plot())), 0);
}

// With the marks on, the partial repaints around new samples and new marks leave what one
// whole paint draws: over the whole ring, with values beyond a zoomed scale, and zoomed in.
TEST_F(BeatMarks, RepaintedInPartsShowWhatAWholePaintShows) {
  MarksAction()->trigger();
  struct Scale {
    const char* name;
    std::optional<std::pair<widgets::Chart::Range, widgets::Chart::Range>> zoom;
    bool marksInView;
  };
  const Scale scales[] = {{"whole ring", std::nullopt, true},
                          {"values beyond the scale", {{{0, 1023}, {110, 150}}}, false},
                          {"zoomed in", {{{0, 400}, {0, 255}}}, true}};
  std::uint32_t seed = 20;
  for (const Scale& scale : scales) {
    SCOPED_TRACE(scale.name);
    if (scale.zoom) Plot().ZoomTo(scale.zoom->first, scale.zoom->second);
    Feed(EcgStream(8, ++seed), 48);
    ASSERT_GE(MarkedPoints(), 3u);
    const QImage shown = Shown(Plot());
    if (scale.marksInView) {
      EXPECT_GT(MarkPixels(shown), 0);
    }
    Plot().repaint();
    EXPECT_TRUE(shown == Shown(Plot()));
  }
}

}  // namespace
}  // namespace tamrin::test
