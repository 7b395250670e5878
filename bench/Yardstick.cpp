// A bare Qt program with one 33 ms timer and nothing else: what any Qt program costs that
// wakes up for a display rhythm. The line-rate probe runs it beside the console and gives
// the console's share as a multiple of this one.
//
// usage: yardstick SECONDS

#include <QApplication>
#include <QTimer>
#include <cstdlib>

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  QApplication application(argc, argv);
  QTimer tick;
  tick.setInterval(33);
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start();
  QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
  return QApplication::exec();
}
