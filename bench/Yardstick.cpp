// A bare Qt program with one 33 ms timer and nothing else: what any Qt program costs that
// wakes up for a display rhythm. The line-rate probe runs it beside the console and gives
// the console's share as a multiple of this one.
//
// usage: yardstick WARM-UP-SECONDS SECONDS
//   ticks for the warm-up, then measures its own CPU share over SECONDS and writes it, as a
//   fraction of one core, to file descriptor 3 (or standard output when 3 is not open).

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int warmUp = argc > 1 ? std::atoi(argv[1]) : 1;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  QApplication application(argc, argv);
  QTimer tick;
  tick.setInterval(33);
  QObject::connect(&tick, &QTimer::timeout, [] {});
  tick.start();
  double startCpu = 0;
  QElapsedTimer clock;
  QTimer::singleShot(warmUp * 1000, [&] {
    startCpu = CpuSeconds();
    clock.start();
  });
  QTimer::singleShot((warmUp + seconds) * 1000, [&] {
    const double share = (CpuSeconds() - startCpu) / (static_cast<double>(clock.elapsed()) / 1000);
    const std::string text = std::to_string(share) + "\n";
    const int out = ::fcntl(3, F_GETFD) != -1 ? 3 : STDOUT_FILENO;
    if (::write(out, text.data(), text.size()) < 0) std::perror("yardstick");
    application.quit();
  });
  return QApplication::exec();
}
