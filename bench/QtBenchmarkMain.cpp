// The main of the benchmarks that draw: Qt's widgets offscreen, with the console's fonts.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "widgets/Fonts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  tamrin::widgets::RegisterFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
