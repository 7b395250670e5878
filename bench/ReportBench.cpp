// The report of long recordings: `tamrin --report` run on a recording of 1 h, 6 h, 24 h and a
// week written here as the console writes one (EDF+ of one-second records, reports.csv, rr.txt,
// beats.txt left out so that the ECG's beats are found in signal.edf). It gives the report's
// time and its peak resident memory, which stays flat as the recording grows.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Field(const std::string& text, std::size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// The console's header: "ECG chip" of 250 samples and a 1024-byte annotation slot a second.
std::string Header(long records) {
  std::string h = Field("0", 8) + Field("X X X X", 80) +
                  Field("Startdate 01-JAN-2027 X X Tamrin_HRV_chip", 80) + "01.01.2710.00.00" +
                  Field("768", 8) + Field("EDF+C", 44) + Field(std::to_string(records), 8) +
                  Field("1", 8) + Field("2", 4);
  const auto both = [&](const char* a, const char* b, std::size_t width) {
    h += Field(a, width) + Field(b, width);
  };
  both("ECG chip", "EDF Annotations", 16);
  both("Tamrin chip", "", 80);
  both("", "", 8);
  both("0", "-1", 8);
  both("255", "1", 8);
  both("0", "-32768", 8);
  both("255", "32767", 8);
  both("", "", 80);
  both("250", "512", 8);
  both("", "", 32);
  return h;
}

// A heart at 75 bpm with a breath's swing: a QRS spike in a flat line, and its IHR lines.
fs::path WriteRecording(const fs::path& base, long seconds) {
  const fs::path folder = base / ("hours-" + std::to_string(seconds / 3600));
  if (fs::exists(folder / "signal.edf")) return folder;
  fs::create_directories(folder);
  std::ofstream edf(folder / "signal.edf", std::ios::binary);
  edf << Header(seconds);
  std::ofstream reports(folder / "reports.csv", std::ios::binary);
  std::ofstream rr(folder / "rr.txt", std::ios::binary);
  reports << "seconds,key,value,line\r\n";
  double nextBeat = 0.5;
  for (long s = 0; s < seconds; ++s) {
    std::string record;
    for (int i = 0; i < 250; ++i) {
      const double t = static_cast<double>(s) + i / 250.0;
      const double since = t - nextBeat;
      int sample = 100;
      if (since >= 0 && since < 0.04) sample = 100 + static_cast<int>(120 * (1 - since / 0.04));
      if (since >= 0.04) {
        const double rrSeconds = 0.8 + 0.05 * std::sin(t * 2 * M_PI / 4);
        const int rate = static_cast<int>(std::lround(60 / rrSeconds));
        reports << t << ",IHR," << rate << ",IHR=" << rate << "\r\n";
        rr << std::lround(60000.0 / rate) << "\n";
        nextBeat += rrSeconds;
      }
      record += static_cast<char>(sample);
      record += '\0';
    }
    if (s % 5 == 0) {
      for (const char* key : {"HR", "SD", "TP", "VL", "LF", "HF", "WL"})
        reports << s << "," << key << ",42," << key << "=42\r\n";
    }
    std::string slot = "+" + std::to_string(s) + "\x14\x14";
    slot.resize(1024, '\0');
    edf << record << slot;
  }
  return folder;
}

// The report's wall time and the child's peak resident memory, in MiB.
void BM_ReportOfRecording(benchmark::State& state) {
  const long hours = state.range(0);
  const fs::path base = fs::temp_directory_path() / "tamrin-report-bench";
  const fs::path folder = WriteRecording(base, hours * 3600);
  double peakMib = 0;
  for (auto _ : state) {
    const std::string path = folder.string();
    char* argv[] = {const_cast<char*>(TAMRIN_CONSOLE_PATH), const_cast<char*>("--report"),
                    const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("tamrin cannot be started");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("tamrin --report failed");
      break;
    }
    peakMib = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB on Linux
  }
  state.counters["peak_mib"] = peakMib;
  state.counters["recording_hours"] = static_cast<double>(hours);
}

BENCHMARK(BM_ReportOfRecording)
    ->Arg(1)
    ->Arg(6)
    ->Arg(24)
    ->Arg(168)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
