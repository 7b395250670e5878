// Drawing a pane's rows: the console's own glyph rows against QStaticText cached by text.
// Argument 0: the flood's lines, which repeat; 1: every line new. Each iteration is one frame
// of a report pane at the flood: a new line arrives (its row is
// set up, or found in the cache) and the pane's visible rows are drawn again. Printed as the
// share of a core that 25 such frames a second take, and as how many times the line rate of
// new lines that drawing would keep up with.

#include <benchmark/benchmark.h>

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

#include "widgets/DisplayText.h"
#include "widgets/Fonts.h"
#include "widgets/GlyphRow.h"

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
      lines.push_back(tamrin::widgets::DisplayText("TP=" + std::to_string(100'000 + i)));
    return lines;
  }
  const char* const analysis[] = {"HR=0", "SD=0", "TP=1", "VL=00", "LF=0", "HF=0", "WL=0"};
  for (int i = 0; i < 400; ++i) {
    std::string line = i % 8 == 0 ? "IHR=0" + std::to_string(60 + i % 30)
                                  : std::string(analysis[i % 7]) + std::to_string(100 + i % 900);
    lines.push_back(tamrin::widgets::DisplayText(line));
  }
  return lines;
}

QFont PaneFont() {
  return tamrin::widgets::SansSerifFont(11);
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

// One pane frame per iteration: the next line's row is added (set up, or found in a cache),
// then the visible rows are drawn into an image of the pane's size.
template <class AddRow, class DrawRows>
void PaneFrames(benchmark::State& state, AddRow addRow, DrawRows drawRows) {
  const std::vector<QString> lines = ChipLines(state.range(0) != 0);
  QImage image(static_cast<int>(kPaneWidth), 200, QImage::Format_ARGB32_Premultiplied);
  std::size_t next = 0;
  std::size_t lineBytes = 0;
  std::int64_t nanoseconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const QString& text = lines[next++ % lines.size()];
    lineBytes += static_cast<std::size_t>(text.size()) + 1;
    addRow(text);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawRows(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
    nanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
  }
  Report(state, nanoseconds, lineBytes);
}

template <class Row>
void Keep(std::deque<Row>& rows, Row row) {
  rows.push_back(std::move(row));
  if (rows.size() > kVisibleRows) rows.pop_front();
}

void BM_PaneRowsGlyphRow(benchmark::State& state) {
  const tamrin::widgets::GlyphRowSetter setter(PaneFont());
  std::deque<tamrin::widgets::GlyphRow> rows;
  PaneFrames(
      state, [&](const QString& text) { Keep(rows, *setter.Set(text, kPaneWidth)); },
      [&](QPainter& painter) {
        qreal y = setter.Ascent();
        for (const auto& row : rows) {
          painter.drawGlyphRun(QPointF(2, y), row.glyphs);
          y += setter.RowHeight();
        }
      });
}
BENCHMARK(BM_PaneRowsGlyphRow)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PaneRowsStaticText(benchmark::State& state) {
  const QFont font = PaneFont();
  const qreal rowHeight = QFontMetricsF(font).height();
  QHash<QString, QStaticText> cache;
  std::deque<QStaticText> rows;
  PaneFrames(
      state,
      [&](const QString& text) {
        auto found = cache.find(text);
        if (found == cache.end()) {
          QStaticText prepared(text);
          prepared.setTextFormat(Qt::PlainText);
          prepared.prepare(QTransform(), font);
          found = cache.insert(text, prepared);
        }
        Keep(rows, found.value());
      },
      [&](QPainter& painter) {
        painter.setFont(font);
        qreal y = 0;
        for (const QStaticText& row : rows) {
          painter.drawStaticText(QPointF(2, y), row);
          y += rowHeight;
        }
      });
}
BENCHMARK(BM_PaneRowsStaticText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
