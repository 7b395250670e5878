// Runs the console (offscreen) against the virtual chip's flood for a while and reports the
// console's CPU share of one core, its resident memory, and what the chip sent against what
// the console decoded. Then the same with the port open and the line quiet.
//
// usage: line_rate_probe [flood seconds, default 30] [idle seconds, default 10]

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "Tamrin_control.h"
#include "platform/Fonts.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

class SilentErrorBox final : public tamrin::platform::ErrorBox {
 public:
  void Show(std::string_view message) override {
    std::fprintf(stderr, "error box: %.*s\n", static_cast<int>(message.size()), message.data());
  }
};

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double SystemSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_stime);
}

// Kilobytes of a line such as "VmRSS:  1234 kB" in /proc/self/status.
long StatusKb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long value = 0;
  while (status >> name) {
    if (name == key + ":") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return 0;
}

// The event loop as the console runs it, sleeping whenever nothing is due.
void Pump(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

struct Chip {
  pid_t pid = -1;
  int report = -1;  // its standard error, which ends with what it sent
};

Chip StartChip(const std::string& link) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  std::string program = TAMRIN_CHIP_PATH;
  std::string linkOption = "--link";
  std::string linkPath = link;
  std::string flood = "--flood";
  char* argv[] = {program.data(), linkOption.data(), linkPath.data(), flood.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  Chip chip;
  ::posix_spawn(&chip.pid, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  chip.report = pipeFds[0];
  struct stat info {};
  for (int i = 0; i < 500 && ::stat(link.c_str(), &info) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return chip;
}

std::string StopChip(Chip& chip) {
  ::kill(chip.pid, SIGTERM);
  ::waitpid(chip.pid, nullptr, 0);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(chip.report, buffer, sizeof buffer)) > 0;)
    report.append(buffer, n);
  ::close(chip.report);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  const int floodSeconds = argc > 1 ? std::atoi(argv[1]) : 30;
  const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 10;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  tamrin::platform::RegisterFontSubstitutes();

  QTemporaryDir root;
  tamrin::platform::SerialHost host;
  host.deviceDir = host.sysTtyDir = root.path().toStdString() + "/none";
  host.virtualPortDir = root.path().toStdString();
  host.lockDir = root.path().toStdString();
  Chip chip = StartChip(host.virtualPortDir + "/chip0");

  SilentErrorBox errors;
  TForm1 form(errors, host);
  form.show();
  std::uint64_t decodedBytes = 0;
  const auto decode = form.ComPort1->ReceiveCallBack;
  form.ComPort1->ReceiveCallBack = [&](std::string_view data) {
    decodedBytes += data.size();
    decode(data);
  };

  form.CheckBox_Port.click();
  Pump(std::chrono::seconds(1));
  const double idleCpu = CpuSeconds();
  const auto idleStart = Clock::now();
  Pump(std::chrono::seconds(idleSeconds));
  const double idleShare =
      (CpuSeconds() - idleCpu) / std::chrono::duration<double>(Clock::now() - idleStart).count();

  form.Button1.click();  // Start: the chip floods the line
  const double floodCpu = CpuSeconds();
  const double floodSystem = SystemSeconds();
  const auto floodStart = Clock::now();
  long peakKb = 0;
  long settledKb = 0;
  for (int second = 0; second < floodSeconds; ++second) {
    Pump(std::chrono::seconds(1));
    const long rss = StatusKb("VmRSS");
    peakKb = std::max(peakKb, rss);
    if (second == 4) settledKb = rss;
  }
  const double floodWall = std::chrono::duration<double>(Clock::now() - floodStart).count();
  const double floodShare = (CpuSeconds() - floodCpu) / floodWall;
  const double floodSystemShare = (SystemSeconds() - floodSystem) / floodWall;
  form.Button1.click();  // Stop
  Pump(std::chrono::seconds(1));
  const std::string report = StopChip(chip);
  unsigned long long sentBytes = 0;
  unsigned long long sentSamples = 0;
  std::sscanf(report.c_str(), "tamrin-chip: sent %llu bytes, %llu samples", &sentBytes,
              &sentSamples);

  std::printf(
      "flood for %.1f s: console CPU %.3f%% of one core (goal 1%%), %.3f%% of it in the kernel\n",
      floodWall, 100 * floodShare, 100 * floodSystemShare);
  std::printf("received %.3f x line rate\n", decodedBytes / floodWall / 1920.0);
  std::printf("resident memory: after 5 s %ld KiB, peak %ld KiB, final %ld KiB\n", settledKb,
              peakKb, StatusKb("VmRSS"));
  std::printf("report panes hold %zu + %zu lines\n", form.Memo3.Count(), form.Memo4.Count());
  std::printf("chip sent %llu bytes, %llu samples; console decoded %llu bytes, %u samples\n",
              sentBytes, sentSamples, static_cast<unsigned long long>(decodedBytes), SampleIndex);
  std::printf("lost: %lld bytes, %lld samples\n",
              static_cast<long long>(sentBytes) - static_cast<long long>(decodedBytes),
              static_cast<long long>(sentSamples) - static_cast<long long>(SampleIndex));
  std::printf(
      "idle (port open, quiet line) for %d s: console CPU %.3f%% of one core (goal 0.2%%)\n",
      idleSeconds, 100 * idleShare);
  return sentBytes == decodedBytes && sentSamples == SampleIndex ? 0 : 1;
}
