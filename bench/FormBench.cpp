#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>
#include <random>
#include <vector>

#include "ChipStream.h"
#include "Tamrin_control.h"
#include "widgets/Fonts.h"

namespace {

class SilentErrorBox final : public tamrin::widgets::ErrorBox {
 public:
  void Show(std::string_view) override {}
};

// A serial host with nothing in it: the benchmarks never touch the machine's ports.
tamrin::serial::SerialHost EmptyHost() {
  tamrin::serial::SerialHost host;
  host.deviceDir = "/nonexistent";
  host.sysTtyDir = "/nonexistent";
  host.lockDir = "/nonexistent";
  return host;
}

// The whole receive path of the real window, screen refreshes included.
void BM_FormDecodeMixedStream(benchmark::State& state) {
  SilentErrorBox errors;
  TForm1 form(errors, EmptyHost());
  form.show();
  form.Button2Click(nullptr);
  const std::string stream = ChipStream(1 << 20);
  const auto chunk = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t at = 0; at < stream.size(); at += chunk) {
      form.Session().Receive(std::string_view(stream).substr(at, chunk));
      // The event loop runs between chunks; refreshes come at the display's pace.
      QCoreApplication::processEvents();
    }
    form.Frames.Flush();
    QCoreApplication::processEvents();
    form.Button2Click(nullptr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["x_line_rate"] =
      benchmark::Counter(static_cast<double>(stream.size()) / kLineRateBytesPerSecond,
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FormDecodeMixedStream)->Arg(64)->Arg(65536)->Unit(benchmark::kMillisecond);

// One paint of the chart with all 1024 points, as a share of the 128 ms block period.
void BM_ChartPaint(benchmark::State& state) {
  SilentErrorBox errors;
  TForm1 form(errors, EmptyHost());
  std::mt19937 random(3);
  for (std::size_t i = 0; i < form.Series1.Count(); ++i)
    form.Series1.SetY(i, random() % 256);
  QImage image(form.Chart1.size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    form.Chart1.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["share_of_block_period"] =
      benchmark::Counter(kBlockPeriodSeconds, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMicrosecond);

// One move of the mouse over the plot to the next pixel column: the readout and the marker
// follow, and the repaint is carried out, as the screen would get it.
void BM_ChartMouseMove(benchmark::State& state) {
  SilentErrorBox errors;
  TForm1 form(errors, EmptyHost());
  form.show();
  std::mt19937 random(5);
  for (std::size_t i = 0; i < form.Series1.Count(); ++i)
    form.Series1.SetY(i, random() % 256);
  form.Chart1.ShowChanges();
  QElapsedTimer waited;
  waited.start();
  while (!form.windowHandle()->isExposed() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  const QRect plot = form.Chart1.PlotArea();
  int x = plot.left();
  const auto paints = form.Chart1.Paints();
  for (auto _ : state) {
    x = x >= plot.right() ? plot.left() : x + 1;
    const QPoint position(x, plot.center().y());
    QMouseEvent move(QEvent::MouseMove, position, form.Chart1.mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form.Chart1, &move);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  state.counters["paints_per_move"] =
      static_cast<double>(form.Chart1.Paints() - paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChartMouseMove)->Unit(benchmark::kMicrosecond);

// A line at full rate, arriving as a UART hands it over: about 10 bytes every 5 ms. Counts
// chart paints and pane refreshes per second of that stream.
void BM_RefreshesAtLineRate(benchmark::State& state) {
  SilentErrorBox errors;
  TForm1 form(errors, EmptyHost());
  form.show();
  form.Button2Click(nullptr);
  constexpr int kSeconds = 3;
  const std::string stream =
      ChipStream(static_cast<std::size_t>(kLineRateBytesPerSecond) * kSeconds);
  for (auto _ : state) {
    const auto paints = form.Chart1.Paints();
    const auto refreshes = form.Memo2.Refreshes();
    std::size_t at = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer uart;
    uart.setTimerType(Qt::PreciseTimer);
    QObject::connect(&uart, &QTimer::timeout, [&] {
      const auto due = static_cast<std::size_t>(clock.elapsed() * kLineRateBytesPerSecond / 1000);
      if (due > at) {
        const std::size_t piece = std::min(due, stream.size()) - at;
        form.Session().Receive(std::string_view(stream).substr(at, piece));
        at += piece;
      }
    });
    uart.start(5);
    while (at < stream.size())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    uart.stop();
    const double seconds = clock.elapsed() / 1000.0;
    state.counters["chart_paints_per_s"] =
        static_cast<double>(form.Chart1.Paints() - paints) / seconds;
    state.counters["log_refreshes_per_s"] =
        static_cast<double>(form.Memo2.Refreshes() - refreshes) / seconds;
  }
}
// One screen refresh of the flood: what the line carries in a refresh period (64 bytes in
// 33 ms), decoded, refreshed and painted. Printed as the share of one core that 30 such
// refreshes a second take, which is what the line rate costs the window's own work. At the
// line rate each refresh finds the caches cold, after 33 ms of other programs; the second
// variant evicts them before each refresh (timing only the refresh), which comes much closer
// to what the line-rate probe measures than the warm loop of the first.
void RefreshPeriodsOfFlood(benchmark::State& state, bool coldCaches) {
  SilentErrorBox errors;
  TForm1 form(errors, EmptyHost());
  form.show();
  form.Button2Click(nullptr);
  // Paints only reach a window that is on screen.
  QElapsedTimer waited;
  waited.start();
  while (!form.windowHandle()->isExposed() && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const std::string stream = FloodStream(1 << 16);
  constexpr std::size_t kPeriodBytes = 64;
  // Larger than any last-level cache.
  std::vector<char> evictor(coldCaches ? std::size_t{64} << 20 : 0);
  std::size_t at = 0;
  const auto paints = form.Chart1.Paints();
  std::int64_t nanoseconds = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    for (std::size_t i = 0; i < evictor.size(); i += 64)
      evictor[i] = static_cast<char>(evictor[i] + 1);
    benchmark::ClobberMemory();
    clock.start();
    form.Session().Receive(std::string_view(stream).substr(at, kPeriodBytes));
    at = (at + kPeriodBytes) % stream.size();
    form.Frames.Flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const std::int64_t elapsed = clock.nsecsElapsed();
    nanoseconds += elapsed;
    state.SetIterationTime(static_cast<double>(elapsed) / 1e9);
    // The report panes keep every line until Reset, as they do in a long run with Resets.
    if (form.Memo4.Count() > 2000) form.Button2Click(nullptr);
  }
  state.counters["chart_paints_per_refresh"] =
      static_cast<double>(form.Chart1.Paints() - paints) / static_cast<double>(state.iterations());
  const double secondsPerRefresh =
      static_cast<double>(nanoseconds) / 1e9 / static_cast<double>(state.iterations());
  state.counters["percent_of_core_at_30_per_s"] = 100 * 30 * secondsPerRefresh;
}
void BM_RefreshPeriodOfFlood(benchmark::State& state) {
  RefreshPeriodsOfFlood(state, false);
}
void BM_RefreshPeriodOfFloodColdCaches(benchmark::State& state) {
  RefreshPeriodsOfFlood(state, true);
}
BENCHMARK(BM_RefreshPeriodOfFlood)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RefreshPeriodOfFloodColdCaches)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RefreshesAtLineRate)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
