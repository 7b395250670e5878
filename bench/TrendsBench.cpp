// The trends window at the flood: every quarter second the flood's new values (89.5 a second,
// as the virtual chip's flood sends them) come into the history, and the shown window takes
// them and draws what changed, as it does when the console's frame gives it its turn.
// Argument: the minutes of the flood the history already holds. LastFiveMinutes shows the
// last 5 minutes, WholeSession the whole session; WholePaint draws the whole window, as on
// opening or resizing. Printed as the share of a core that 4 such turns a second take.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "device/TrendHistory.h"
#include "widgets/Fonts.h"
#include "widgets/TrendsWindow.h"

namespace {

using tamrin::device::TrendKey;

constexpr double kTurnsPerSecond = 4;
constexpr tamrin::device::WallMillis kStart = 1'700'000'000'000;

// The flood's values: per 128 ms block an IHR line, and the seven analysis lines after every
// fourth block; 31.5 blocks a second. The figures wander as a chip's do, seldom the same
// twice in a row.
class Flood {
 public:
  explicit Flood(tamrin::device::TrendHistory& history) : history_(history) {}
  void Until(tamrin::device::WallMillis offset) {
    const char* const analysis[] = {"HR=0", "SD=0", "TP=", "VL=0", "LF=0", "HF=0", "WL=0"};
    const int ranges[] = {60, 80, 4000, 900, 900, 900, 4};
    for (; block_ * 2000 / 63 < offset; ++block_) {
      history_.SetNow(kStart + block_ * 2000 / 63);
      history_.TakeLine("IHR=0" + std::to_string(50 + random_() % 60));
      if (block_ % 4 != 0) continue;
      for (int key = 0; key < 7; ++key)
        history_.TakeLine(analysis[key] + std::to_string(random_() % ranges[key] + 40));
    }
  }

 private:
  tamrin::device::TrendHistory& history_;
  long block_ = 0;
  std::mt19937 random_{7};
};

std::vector<tamrin::widgets::TrendStrip> Strips() {
  const auto line = [](TrendKey key) {
    const std::string_view name = tamrin::device::TrendKeyName(key);
    return tamrin::widgets::TrendLine{
        key, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), Qt::black};
  };
  return {{{line(TrendKey::kBeatRate), line(TrendKey::kHeartRate), line(TrendKey::kSignalRate)}},
          {{line(TrendKey::kSdnn)}},
          {{line(TrendKey::kHighFrequency)}},
          {{line(TrendKey::kLowFrequency)}},
          {{line(TrendKey::kTotalPower)}},
          {{line(TrendKey::kVeryLowFrequency)}},
          {{line(TrendKey::kWindowLength)}}};
}

double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void Report(benchmark::State& state, double cpuSeconds) {
  const double perTurn = cpuSeconds / static_cast<double>(state.iterations());
  state.counters["ms_per_turn"] = 1000 * perTurn;
  state.counters["percent_of_core_at_4_per_s"] = 100 * kTurnsPerSecond * perTurn;
}

void Turns(benchmark::State& state, bool whole) {
  tamrin::device::TrendHistory history;
  Flood flood(history);
  tamrin::device::WallMillis now = state.range(0) * 60'000;
  flood.Until(now);
  history.Mark("Start");
  tamrin::widgets::TrendsWindow window(nullptr, history, Strips());
  window.setFont(tamrin::widgets::SansSerifFont(11));
  if (whole) window.ShowWholeSession();
  window.show();
  QApplication::processEvents();
  const double start = CpuSeconds();
  for (auto _ : state) {
    now += 250;
    flood.Until(now);
    window.ShowChanges(true);
    QApplication::processEvents();
  }
  Report(state, CpuSeconds() - start);
}

void LastFiveMinutes(benchmark::State& state) {
  Turns(state, false);
}
void WholeSession(benchmark::State& state) {
  Turns(state, true);
}

void WholePaint(benchmark::State& state) {
  tamrin::device::TrendHistory history;
  Flood(history).Until(state.range(0) * 60'000);
  tamrin::widgets::TrendsWindow window(nullptr, history, Strips());
  window.setFont(tamrin::widgets::SansSerifFont(11));
  QImage image(window.size(), QImage::Format_RGB32);
  const double start = CpuSeconds();
  for (auto _ : state) {
    QPainter painter(&image);
    window.render(&painter);
  }
  Report(state, CpuSeconds() - start);
}

}  // namespace

BENCHMARK(LastFiveMinutes)->Arg(5)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeSession)->Arg(60)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(WholePaint)->Arg(5)->Unit(benchmark::kMillisecond);
