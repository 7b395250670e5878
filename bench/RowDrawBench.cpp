// Drawing a pane's rows: the console's own glyph rows against QStaticText cached by text.
// Argument 0: the flood's lines, which repeat; 1: every line new. Each iteration is one frame
// of a report pane at the flood: a new line arrives (its row is
// set up, or found in the cache) and the pane's visible rows are drawn again. Printed as the
// share of a core that 25 such frames a second take, and as how many times the line rate of
// new lines that drawing would keep up with.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayText.h"
#include "platform/Fonts.h"
#include "platform/GlyphRow.h"

namespace {

constexpr int kVisibleRows = 12;
constexpr int kFramesPerSecond = 25;
constexpr qreal kPaneWidth = 150;

// The lines of the chip's flood, as a pane receives them; with `distinct`, no two alike, so
// that every row is set up anew and no cache holds it.
std::vector<QString> ChipLines(bool distinct) {
  std::vector<QString> lines;
  if (distinct) {
    for (int i = 0; i < 200'000; ++i)
      lines.push_back(tamrin::platform::DisplayText("TP=" + std::to_string(100'000 + i)));
    return lines;
  }
  const char* const analysis[] = {"HR=0", "SD=0", "TP=1", "VL=00", "LF=0", "HF=0", "WL=0"};
  for (int i = 0; i < 400; ++i) {
    std::string line = i % 8 == 0 ? "IHR=0" + std::to_string(60 + i % 30)
                                  : std::string(analysis[i % 7]) + std::to_string(100 + i % 900);
    lines.push_back(tamrin::platform::DisplayText(line));
  }
  return lines;
}

QFont PaneFont() {
  return tamrin::platform::SansSerifFont(11);
}

constexpr double kLineRateBytesPerSecond = 1920;

void Report(benchmark::State& state, std::int64_t nanoseconds, std::size_t lineBytes) {
  const double secondsPerFrame =
      static_cast<double>(nanoseconds) / 1e9 / static_cast<double>(state.iterations());
  state.counters["percent_of_core_at_25_per_s"] = 100.0 * kFramesPerSecond * secondsPerFrame;
  const double bytesPerFrame =
      static_cast<double>(lineBytes) / static_cast<double>(state.iterations());
  state.counters["x_line_rate"] = bytesPerFrame / secondsPerFrame / kLineRateBytesPerSecond;
}

void BM_PaneRowsGlyphRow(benchmark::State& state) {
  const std::vector<QString> lines = ChipLines(state.range(0) != 0);
  const tamrin::platform::GlyphRowSetter setter(PaneFont());
  QImage image(static_cast<int>(kPaneWidth), 200, QImage::Format_ARGB32_Premultiplied);
  std::deque<tamrin::platform::GlyphRow> rows;
  std::size_t next = 0;
  std::size_t lineBytes = 0;
  std::int64_t nanoseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QString& text = lines[next++ % lines.size()];
    lineBytes += static_cast<std::size_t>(text.size()) + 1;
    std::optional<tamrin::platform::GlyphRow> row = setter.Set(text, kPaneWidth);
    rows.push_back(std::move(*row));
    if (rows.size() > kVisibleRows) rows.pop_front();
    image.fill(Qt::white);
    QPainter painter(&image);
    qreal y = setter.Ascent();
    for (const auto& visible : rows) {
      painter.drawGlyphRun(QPointF(2, y), visible.glyphs);
      y += setter.RowHeight();
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  }
  Report(state, nanoseconds, lineBytes);
}
BENCHMARK(BM_PaneRowsGlyphRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PaneRowsStaticText(benchmark::State& state) {
  const std::vector<QString> lines = ChipLines(state.range(0) != 0);
  const QFont font = PaneFont();
  QImage image(static_cast<int>(kPaneWidth), 200, QImage::Format_ARGB32_Premultiplied);
  QHash<QString, QStaticText> cache;
  std::deque<QStaticText> rows;
  std::size_t next = 0;
  const qreal rowHeight = QFontMetricsF(font).height();
  std::size_t lineBytes = 0;
  std::int64_t nanoseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QString& text = lines[next++ % lines.size()];
    lineBytes += static_cast<std::size_t>(text.size()) + 1;
    auto found = cache.find(text);
    if (found == cache.end()) {
      QStaticText prepared(text);
      prepared.setTextFormat(Qt::PlainText);
      prepared.prepare(QTransform(), font);
      found = cache.insert(text, prepared);
    }
    rows.push_back(found.value());
    if (rows.size() > kVisibleRows) rows.pop_front();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    qreal y = 0;
    for (const QStaticText& visible : rows) {
      painter.drawStaticText(QPointF(2, y), visible);
      y += rowHeight;
    }
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  }
  Report(state, nanoseconds, lineBytes);
}
BENCHMARK(BM_PaneRowsStaticText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  tamrin::platform::RegisterFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
