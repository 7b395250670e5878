// Runs the console (offscreen) against the virtual chip's flood for a while and reports the
// console's CPU share of one core, its resident memory, and what the chip sent against what
// the console decoded; first with the port open and the line quiet.
//
// usage: line_rate_probe [--flood SECONDS | --normal SECONDS] [--idle SECONDS]
//                        [--reset-every SECONDS] [--max-growth-kib KIB] [--record DIR]
//                        [--xcb] [--trends PAIRS] [--slow-disk SYNC_SECONDS] [--stalls]
//   --flood 30 --idle 10 by default; --normal streams the chip's everyday output (a block
//   every 128 ms, a beat a second, the analysis every few seconds) instead of the flood.
//   Offscreen unless QT_QPA_PLATFORM names another platform (xcb, to include a display). With
//   --reset-every the probe presses Reset at that period (a soak) and reports resident memory at
//   each press; with --max-growth-kib it fails when memory grew by more than that after the first
//   period, or anything was lost. With --record the console records the whole run into a new
//   folder below DIR; an error box, or a recording that ended early, fails the probe. With
//   --xcb the console runs on a private Xvfb through the xcb platform, as operators run it,
//   and the probe also counts the X server's CPU and, over the same stream, that of a bare
//   Qt program with one 33 ms timer (the yardstick), giving both as multiples of it. With
//   --trends the flood is cut into PAIRS pairs of phases, the trends window closed in the
//   first of each and open in the second, and the console's CPU (and the X server's) is given
//   for each phase and for closed against open, side by side over the same stream.
//   With --slow-disk the console records onto a FUSE file system whose every sync takes that
//   long (tests/e2e/synced_only_fs.py), as a USB stick or a network share does. With
//   --stalls it prints the window's longest stall during the stream (the longest wait between
//   the ticks of a 1 ms timer) and the 99th percentile of its frame intervals: figures, not
//   limits. The timer costs the console's process CPU of its own, so a run that measures the
//   CPU goes without it.

#include <sys/resource.h>

#include <sys/stat.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChipProcess.h"
#include "Tamrin_control.h"
#include "XServer.h"
#include "app/DisplayTransport.h"
#include "widgets/Fonts.h"

namespace {

using Clock = std::chrono::steady_clock;

class SilentErrorBox final : public tamrin::widgets::ErrorBox {
 public:
  void Show(std::string_view message) override {
    std::fprintf(stderr, "error box: %.*s\n", static_cast<int>(message.size()), message.data());
    ++shown;
  }
  int shown = 0;
};

// Bytes in the files of a folder.
std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
  std::uintmax_t bytes = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    bytes += entry.is_regular_file() ? entry.file_size() : 0;
  return bytes;
}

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

// A FUSE file system whose syncs take a set time, mounted for the probe's run.
class SlowDisk {
 public:
  SlowDisk(const std::filesystem::path& mount, const std::filesystem::path& kept,
           const std::string& syncSeconds)
      : mount_(mount) {
    std::filesystem::create_directories(mount);
    std::filesystem::create_directories(kept);
    process_.start(QStringLiteral(TAMRIN_PYTHON),
                   {QStringLiteral(TAMRIN_SYNCED_ONLY_FS), QString::fromStdString(mount.string()),
                    QString::fromStdString(kept.string()), "--sync-delay",
                    QString::fromStdString(syncSeconds)});
    for (int wait = 0; wait < 400 && !Mounted() && process_.state() != QProcess::NotRunning; ++wait)
      process_.waitForFinished(50);
  }
  SlowDisk(const SlowDisk&) = delete;
  SlowDisk& operator=(const SlowDisk&) = delete;
  ~SlowDisk() {
    if (Mounted()) QProcess::execute("fusermount", {"-u", QString::fromStdString(mount_.string())});
    if (!process_.waitForFinished(10'000)) process_.kill();
  }
  bool Mounted() const {
    struct stat mount = {};
    struct stat parent = {};
    return ::stat(mount_.c_str(), &mount) == 0 &&
           ::stat(mount_.parent_path().c_str(), &parent) == 0 && mount.st_dev != parent.st_dev;
  }

 private:
  std::filesystem::path mount_;
  QProcess process_;
};

// The window's turns, timed from inside its event loop: a 1 ms timer's ticks and the frames.
class Stalls {
 public:
  explicit Stalls(const TForm1& form) : form_(form) {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
  }
  void Start() {
    clock_.start();
    last_ = 0;
    frames_ = form_.Frames.Frames();
    lastFrame_ = 0;
    tick_.start();
  }
  void Stop() { tick_.stop(); }
  double LongestMs() const { return static_cast<double>(longest_) / 1e6; }
  double FramePercentileMs(double share) const {
    if (frameIntervals_.empty()) return 0;
    std::vector<qint64> sorted = frameIntervals_;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[at]) / 1e6;
  }

 private:
  void Tick() {
    const qint64 now = clock_.nsecsElapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
    if (form_.Frames.Frames() != frames_) {
      frames_ = form_.Frames.Frames();
      if (lastFrame_ > 0) frameIntervals_.push_back(now - lastFrame_);
      lastFrame_ = now;
    }
  }

  const TForm1& form_;
  QTimer tick_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  std::uint64_t frames_ = 0;
  qint64 lastFrame_ = 0;
  std::vector<qint64> frameIntervals_;
};

}  // namespace

int main(int argc, char** argv) {
  int floodSeconds = 30;
  bool flood = true;
  int idleSeconds = 10;
  int resetEvery = 0;
  long maxGrowthKb = -1;
  std::string recordBase;
  bool xcb = false;
  int trendsPairs = 0;
  std::string slowSync;
  bool timeStalls = false;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--xcb" || option == "--stalls") {
      (option == "--xcb" ? xcb : timeStalls) = true;
      --i;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "line_rate_probe: %s needs a value\n", option.c_str());
      return 2;
    }
    const long value = std::atol(argv[i + 1]);
    if (option == "--flood" || option == "--normal") {
      floodSeconds = static_cast<int>(value);
      flood = option == "--flood";
    } else if (option == "--idle") {
      idleSeconds = static_cast<int>(value);
    } else if (option == "--reset-every") {
      resetEvery = static_cast<int>(value);
    } else if (option == "--record") {
      recordBase = argv[i + 1];
    } else if (option == "--max-growth-kib") {
      maxGrowthKb = value;
    } else if (option == "--trends") {
      trendsPairs = static_cast<int>(value);
    } else if (option == "--slow-disk") {
      slowSync = argv[i + 1];
    } else {
      std::fprintf(stderr, "line_rate_probe: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::optional<XServer> xserver;
  if (xcb) {
    xserver.emplace("1024x768x24");
    if (!xserver->Display()) {
      std::printf("FAILED: Xvfb did not start\n");
      return 1;
    }
    qputenv("DISPLAY", xserver->Display()->c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  tamrin::app::ChooseDisplayTransport();
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  tamrin::widgets::RegisterFontSubstitutes();

  QTemporaryDir root;
  tamrin::serial::SerialHost host;
  host.deviceDir = host.sysTtyDir = root.path().toStdString() + "/none";
  host.virtualPortDir = root.path().toStdString();
  host.lockDir = root.path().toStdString();
  tamrin::chip::ChipProcess chip(
      host.virtualPortDir + "/chip0",
      flood ? std::vector<std::string>{"--flood"} : std::vector<std::string>{}, true);
  if (!chip.Published()) {
    std::printf("FAILED: the virtual chip did not start\n");
    return 1;
  }

  std::optional<SlowDisk> slowDisk;
  if (!slowSync.empty()) {
    slowDisk.emplace(root.path().toStdString() + "/slow-disk", root.path().toStdString() + "/kept",
                     slowSync);
    if (!slowDisk->Mounted()) {
      // A figure this machine cannot give, not a fault of the console.
      std::printf("skipped: FUSE cannot be mounted here for the slow disk\n");
      return 0;
    }
    recordBase = root.path().toStdString() + "/slow-disk/recordings";
  }

  SilentErrorBox errors;
  TForm1 form(errors, host);
  Stalls stalls(form);
  form.show();
  std::uint64_t decodedBytes = 0;
  bool resetWanted = false;
  form.Session().SetOnDecoded([&](std::string_view data) {
    decodedBytes += data.size();
    // Reset drops the line being assembled and abandons a block in progress, whose bytes
    // then swallow the next lines: the operator's loss, not the line's. So the probe presses
    // it after a chunk that ended between lines.
    if (resetWanted && !form.Session().Counters().InRawBlock() && form.Memo2.LastLength() == 0) {
      resetWanted = false;
      form.Button2.click();
    }
  });

  form.CheckBox_Port.click();
  Pump(std::chrono::seconds(1));
  if (!form.Session().Connected()) {
    std::printf("FAILED: the console could not open the virtual chip's port\n");
    return 1;
  }
  if (!recordBase.empty()) {
    form.Session().SetRecordPlace(recordBase, {});
    form.ButtonRec.click();
    if (!form.Session().Recording().On()) {
      std::printf("FAILED: the console could not record below %s\n", recordBase.c_str());
      return 1;
    }
  }
  // The yardstick starts now and measures itself over about the stream's time, once its
  // start-up is over.
  std::optional<Spawned> yardstick;
  if (xcb) {
    yardstick.emplace(std::vector<std::string>{TAMRIN_YARDSTICK_PATH, std::to_string(idleSeconds),
                                               std::to_string(floodSeconds)},
                      true);
  }
  const double idleCpu = CpuSeconds();
  const auto idleStart = Clock::now();
  Pump(std::chrono::seconds(idleSeconds));
  const double idleShare =
      (CpuSeconds() - idleCpu) / std::chrono::duration<double>(Clock::now() - idleStart).count();

  // The trends are made and closed before the stream: the phases compare open with closed,
  // not with never opened.
  const int phaseSeconds = trendsPairs > 0 ? std::max(1, floodSeconds / (2 * trendsPairs)) : 0;
  if (trendsPairs > 0) {
    floodSeconds = 2 * trendsPairs * phaseSeconds;
    form.ShowTrends();
    Pump(std::chrono::milliseconds(300));
    form.Trends()->close();
  }
  // A phase's figures from its start, and from its second second on, when the window has
  // opened or closed and what is left is the cost of keeping it so.
  struct Mark {
    double cpu, xserver, wall;
    std::uint64_t paints;
  };
  struct Phase {
    bool open;
    Mark start, settled, end;
  };
  std::vector<Phase> phases;
  const auto markNow = [&] {
    return Mark{CpuSeconds(), xserver ? xserver->CpuSeconds() : 0,
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count(),
                form.Trends()->Paints()};
  };
  const auto startPhase = [&](bool open) {
    if (open) {
      form.ShowTrends();
    } else {
      form.Trends()->close();
    }
    phases.push_back({open, markNow(), {}, {}});
  };

  form.Button1.click();  // Start: the chip floods the line
  if (timeStalls) stalls.Start();
  const double xserverCpu = xserver ? xserver->CpuSeconds() : 0;
  const double floodCpu = CpuSeconds();
  const double floodSystem = SystemSeconds();
  const auto floodStart = Clock::now();
  const std::uint64_t refreshesBefore = form.Frames.Frames();
  const std::uint64_t paintsBefore = form.Chart1.Paints();
  long peakKb = 0;
  long settledKb = 0;
  long firstPeriodKb = 0;
  long maxAfterFirstKb = 0;
  for (int second = 1; second <= floodSeconds; ++second) {
    if (trendsPairs > 0 && (second - 1) % phaseSeconds == 0) {
      if (!phases.empty()) phases.back().end = markNow();
      startPhase(((second - 1) / phaseSeconds) % 2 == 1);
    } else if (trendsPairs > 0 && (second - 1) % phaseSeconds == 1) {
      phases.back().settled = markNow();
    }
    Pump(std::chrono::seconds(1));
    const long rss = StatusKb("VmRSS");
    peakKb = std::max(peakKb, rss);
    if (second == 5) settledKb = rss;
    if (resetEvery > 0 && second % resetEvery == 0) {
      std::printf("%5d s: resident %ld KiB, Reset\n", second, rss);
      if (second == resetEvery) firstPeriodKb = rss;
      maxAfterFirstKb = std::max(maxAfterFirstKb, rss);
      resetWanted = true;
    }
  }
  if (!phases.empty()) phases.back().end = markNow();
  stalls.Stop();
  const double floodWall = std::chrono::duration<double>(Clock::now() - floodStart).count();
  const double floodShare = (CpuSeconds() - floodCpu) / floodWall;
  const double floodSystemShare = (SystemSeconds() - floodSystem) / floodWall;
  const double xserverShare = xserver ? (xserver->CpuSeconds() - xserverCpu) / floodWall : 0;
  double yardstickShare = 0;
  if (yardstick) {
    if (const std::optional<std::string> share = yardstick->ReadReady(30'000)) {
      yardstickShare = std::stod(*share);
    }
    yardstick->Stop();
  }
  const double refreshRate =
      static_cast<double>(form.Frames.Frames() - refreshesBefore) / floodWall;
  const double paintRate = static_cast<double>(form.Chart1.Paints() - paintsBefore) / floodWall;
  form.Button1.click();  // Stop
  // Everything the chip sent before it took the stop command is read before it is stopped.
  for (std::uint64_t before = ~decodedBytes; before != decodedBytes;) {
    before = decodedBytes;
    Pump(std::chrono::milliseconds(500));
  }
  chip.Stop();
  // The chip gone, the console watches for its port to come back.
  Pump(std::chrono::milliseconds(500));
  const bool watching = form.Session().WatchingLostPort();
  const double watchCpu = CpuSeconds();
  const auto watchStart = Clock::now();
  Pump(std::chrono::seconds(idleSeconds));
  const double watchShare =
      (CpuSeconds() - watchCpu) / std::chrono::duration<double>(Clock::now() - watchStart).count();
  const std::string& report = chip.Report();
  unsigned long long sentBytes = 0;
  unsigned long long sentSamples = 0;
  std::sscanf(report.c_str(), "tamrin-chip: sent %llu bytes, %llu samples", &sentBytes,
              &sentSamples);

  std::printf("%s for %.1f s: console CPU %.3f%% of one core, %.3f%% of it in the kernel\n",
              flood ? "flood" : "normal stream", floodWall, 100 * floodShare,
              100 * floodSystemShare);
  if (xcb) {
    const double unit = std::max(yardstickShare, 1e-6);
    std::printf(
        "xcb: console %.3f%% (%.1f x yardstick), X server %.3f%% (%.1f x), together "
        "%.1f x the yardstick (a bare Qt program with one 33 ms timer: %.3f%%)\n",
        100 * floodShare, floodShare / unit, 100 * xserverShare, xserverShare / unit,
        (floodShare + xserverShare) / unit, 100 * yardstickShare);
  }
  if (timeStalls) {
    std::printf(
        "window, recording %s: longest stall %.1f ms, frame interval 99th percentile %.1f ms\n",
        recordBase.empty() ? "off"
        : slowSync.empty() ? "onto this disk"
                           : ("onto a disk syncing in " + slowSync + " s").c_str(),
        stalls.LongestMs(), stalls.FramePercentileMs(0.99));
  }
  std::printf("received %.3f x line rate; %.1f screen refreshes and %.1f chart paints a second\n",
              decodedBytes / floodWall / 1920.0, refreshRate, paintRate);
  if (!phases.empty()) {
    const auto share = [](double seconds, const Mark& from, const Mark& to) {
      return 100 * seconds / (to.wall - from.wall);
    };
    // Mean and spread over the phases of each kind, from their start and once settled.
    struct Kind {
      std::vector<double> whole, settled, xserver;
      double paints = 0, wall = 0;
    } kinds[2];
    for (const Phase& phase : phases) {
      const double settled = share(phase.end.cpu - phase.settled.cpu, phase.settled, phase.end);
      const double whole = share(phase.end.cpu - phase.start.cpu, phase.start, phase.end);
      const double xserverShare =
          share(phase.end.xserver - phase.settled.xserver, phase.settled, phase.end);
      std::printf("  trends %-6s %2d s: console %.3f%%, from its second second %.3f%%",
                  phase.open ? "open" : "closed", phaseSeconds, whole, settled);
      if (xserver) std::printf(", X server %.3f%%", xserverShare);
      std::printf(", %.1f trend paints a second\n",
                  static_cast<double>(phase.end.paints - phase.settled.paints) /
                      (phase.end.wall - phase.settled.wall));
      Kind& kind = kinds[phase.open ? 1 : 0];
      kind.whole.push_back(whole);
      kind.settled.push_back(settled);
      kind.xserver.push_back(xserverShare);
      kind.paints += static_cast<double>(phase.end.paints - phase.settled.paints);
      kind.wall += phase.end.wall - phase.settled.wall;
    }
    const auto mean = [](const std::vector<double>& values) {
      double sum = 0;
      for (const double value : values)
        sum += value;
      return values.empty() ? 0 : sum / static_cast<double>(values.size());
    };
    const auto spread = [&](const std::vector<double>& values) {
      const double middle = mean(values);
      double sum = 0;
      for (const double value : values)
        sum += (value - middle) * (value - middle);
      return values.size() < 2 ? 0 : std::sqrt(sum / static_cast<double>(values.size() - 1));
    };
    for (const int open : {0, 1}) {
      const Kind& kind = kinds[open];
      std::printf(
          "trends %s (%zu phases): console %.3f%% (sd %.3f), from the second second "
          "%.3f%% (sd %.3f)",
          open ? "open  " : "closed", kind.whole.size(), mean(kind.whole), spread(kind.whole),
          mean(kind.settled), spread(kind.settled));
      if (xserver)
        std::printf(", X server %.3f%% (sd %.3f)", mean(kind.xserver), spread(kind.xserver));
      std::printf(", %.1f trend paints a second\n", kind.paints / kind.wall);
    }
    std::printf(
        "trends open - closed: console %+.3f points of a core, from the second second %+.3f",
        mean(kinds[1].whole) - mean(kinds[0].whole),
        mean(kinds[1].settled) - mean(kinds[0].settled));
    if (xserver) std::printf(", X server %+.3f", mean(kinds[1].xserver) - mean(kinds[0].xserver));
    std::printf("\ntrend history: %zu values\n", form.Session().Received().trends.Count());
  }
  std::printf("resident memory: after 5 s %ld KiB, peak %ld KiB, final %ld KiB\n", settledKb,
              peakKb, StatusKb("VmRSS"));
  std::printf("report panes hold %zu + %zu lines\n", form.Memo3.Count(), form.Memo4.Count());
  const std::uint32_t samples = form.Session().Counters().SampleIndex;
  std::printf("chip sent %llu bytes, %llu samples; console decoded %llu bytes, %u samples\n",
              sentBytes, sentSamples, static_cast<unsigned long long>(decodedBytes), samples);
  const long long lostSamples =
      static_cast<long long>(sentSamples) - static_cast<long long>(samples);
  std::printf("lost: %lld bytes, %lld samples\n",
              static_cast<long long>(sentBytes) - static_cast<long long>(decodedBytes),
              lostSamples);
  std::printf("idle (port open, quiet line) for %d s: console CPU %.3f%% of one core\n",
              idleSeconds, 100 * idleShare);
  std::printf("idle with the port lost and its return watched%s for %d s: console CPU %.3f%%\n",
              watching ? "" : " (FAILED: no watch)", idleSeconds, 100 * watchShare);
  bool recorded = true;
  if (!recordBase.empty()) {
    recorded = form.Session().Recording().On() && errors.shown == 0;
    const std::filesystem::path folder = recorded ? form.Session().Recording().Folder() : "";
    if (recorded) form.ButtonRec.click();
    recorded = recorded && errors.shown == 0;
    std::printf("recorded %.1f KiB into %s%s\n", FolderBytes(folder) / 1024.0, folder.c_str(),
                recorded ? "" : " (FAILED: the recording ended with an error)");
  }
  const bool nothingLost = sentBytes == decodedBytes && lostSamples == 0;
  bool flat = true;
  if (resetEvery > 0) {
    const long growth = maxAfterFirstKb - firstPeriodKb;
    std::printf("memory growth after the first %d s: %ld KiB\n", resetEvery, growth);
    flat = maxGrowthKb < 0 || growth <= maxGrowthKb;
  }
  if (!nothingLost) std::printf("FAILED: bytes or samples were lost\n");
  if (!flat) std::printf("FAILED: memory grew by more than %ld KiB\n", maxGrowthKb);
  return nothingLost && flat && watching && recorded ? 0 : 1;
}
