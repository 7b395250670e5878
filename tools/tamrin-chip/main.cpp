#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/Capture.h"

#include "CaptureFile.h"
#include "Chip.h"
#include "ChipInput.h"
#include "Options.h"
#include "PacedLine.h"
#include "PublishedPort.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

// End of input means something only for a terminal or a pipe; /dev/null or a file would
// end the chip at once.
bool WatchInput() {
  struct stat info = {};
  return ::fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || ::isatty(STDIN_FILENO));
}

// Pieces every 5 ms: about ten bytes at the line rate, as a UART's FIFO hands them over.
constexpr int kTickMs = 5;

// What one published line sent before it ended.
struct LineReport {
  std::uint64_t bytes = 0;
  std::uint64_t samples = 0;
  bool hungUp = false;
};

// Publishes a line and plays an idle chip on it until a stop, the end of the input, or the
// hang-up that the options ask for, after `start` plus hangupAfter seconds.
LineReport Serve(const tamrin::chip::Options& options, tamrin::chip::ChipInput& input, bool hangUp,
                 std::chrono::steady_clock::time_point start, bool& published) {
  LineReport report;
  const auto opened = tamrin::chip::PublishedPort::Open(options.link);
  published = opened.Ok();
  if (!opened) {
    std::fprintf(stderr, "tamrin-chip: %s\n", opened.Reason().c_str());
    return report;
  }
  const std::unique_ptr<tamrin::chip::PublishedPort>& port = *opened;
  std::printf("%s\n", port->Link().c_str());
  std::fflush(stdout);

  tamrin::chip::Chip chip = tamrin::chip::MakeChip(options, input);
  tamrin::chip::PacedLine line(port->Near(), options.seed, options.dropRate, options.noiseRate);
  const bool watchInput = WatchInput();
  std::array<char, 4096> buffer{};
  while (stopRequested == 0) {
    std::array<pollfd, 2> watched = {pollfd{port->Near(), POLLIN, 0},
                                     pollfd{watchInput ? STDIN_FILENO : -1, POLLIN, 0}};
    ::poll(watched.data(), watched.size(), kTickMs);
    if ((watched[0].revents & POLLIN) != 0) {
      for (ssize_t count; (count = ::read(port->Near(), buffer.data(), buffer.size())) > 0;) {
        chip.Receive(std::string_view(buffer.data(), static_cast<std::size_t>(count)), line);
      }
    }
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0 &&
        ::read(STDIN_FILENO, buffer.data(), buffer.size()) == 0) {
      break;
    }
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (hangUp && now >= options.hangupAfter) {
      port->HangUp();
      report.hungUp = true;
      break;
    }
    if (options.flood && chip.Streaming()) {
      while (line.Room(now) > 0)
        chip.SendNextBlock(line);
    } else {
      chip.AdvanceTo(now, line);
    }
    line.Pump(now);
  }
  report.bytes = line.SentBytes();
  report.samples = line.SentSamples();
  return report;
}

// Sleeps for this long unless a stop comes first; false on a stop.
bool Pause(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (stopRequested == 0 && std::chrono::steady_clock::now() < until)
    ::poll(nullptr, 0, kTickMs);
  return stopRequested == 0;
}

int Run(const tamrin::chip::Options& options) {
  auto input = tamrin::chip::LoadChipInput(options);
  if (!input) return 1;
  const auto start = std::chrono::steady_clock::now();
  bool published = false;
  LineReport report = Serve(options, *input, options.hangupAfter > 0, start, published);
  if (!published) return 1;
  // The adapter plugged in again: a new line at the same path, with a chip just powered up.
  if (report.hungUp && options.returnAfter > 0 && Pause(options.returnAfter)) {
    // A chip just powered up keeps its own time: its pace starts with its line.
    const LineReport again =
        Serve(options, *input, false, std::chrono::steady_clock::now(), published);
    if (!published) return 1;
    report.bytes += again.bytes;
    report.samples += again.samples;
  }
  std::fprintf(stderr, "tamrin-chip: sent %llu bytes, %llu samples%s\n",
               static_cast<unsigned long long>(report.bytes),
               static_cast<unsigned long long>(report.samples), report.hungUp ? "; hung up" : "");
  return 0;
}

// Writes all of bytes to the line, waiting while the pseudo-terminal's buffer is full.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty() && stopRequested == 0) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, kTickMs);
    } else {
      return false;
    }
  }
  return bytes.empty();
}

// Plays the received side of a capture back, paced as recorded, from the console's first
// byte on; what the console sends is read and dropped.
// The capture checked whole, record head by record head, before the port is published; it
// is then read a record at a time. Nothing when it cannot be played.
std::optional<tamrin::chip::CaptureFile> OpenCapture(const std::string& path) {
  tamrin::Result<tamrin::chip::CaptureFile> file = tamrin::chip::CaptureFile::Open(path);
  const tamrin::Result<std::string> warning =
      file ? file->Check() : tamrin::Result<std::string>(std::string());
  if (!file || !warning) {
    std::fprintf(stderr, "tamrin-chip: cannot replay %s: %s\n", path.c_str(),
                 (file ? warning.Reason() : file.Reason()).c_str());
    return std::nullopt;
  }
  if (!warning->empty())
    std::fprintf(stderr, "tamrin-chip: %s: %s\n", path.c_str(), warning->c_str());
  return std::move(file).Value();
}

// The next chunk the chip sent, or nothing after the last; a failed read ends the replay.
std::optional<tamrin::device::CaptureRecord> NextReceived(tamrin::chip::CaptureFile& file,
                                                          const std::string& path) {
  for (;;) {
    tamrin::Result<std::optional<tamrin::device::CaptureRecord>> next = file.Next();
    if (!next) {
      std::fprintf(stderr, "tamrin-chip: cannot replay %s: %s\n", path.c_str(),
                   next.Reason().c_str());
      return std::nullopt;
    }
    const std::optional<tamrin::device::CaptureRecord>& record = *next;
    if (!record || record->direction == tamrin::device::Direction::kReceived) return record;
  }
}

int Replay(const tamrin::chip::Options& options) {
  std::optional<tamrin::chip::CaptureFile> capture = OpenCapture(options.replay);
  if (!capture) return 1;
  std::optional<tamrin::device::CaptureRecord> next = NextReceived(*capture, options.replay);
  const std::uint64_t firstMicros = next ? next->micros : 0;
  const auto opened = tamrin::chip::PublishedPort::Open(options.link);
  if (!opened) {
    std::fprintf(stderr, "tamrin-chip: %s\n", opened.Reason().c_str());
    return 1;
  }
  const std::unique_ptr<tamrin::chip::PublishedPort>& port = *opened;
  std::printf("%s\n", port->Link().c_str());
  std::fflush(stdout);
  const bool watchInput = WatchInput();
  std::array<char, 4096> buffer{};
  std::optional<std::chrono::steady_clock::time_point> start;
  std::size_t played = 0;
  std::uint64_t bytes = 0;
  bool finished = false;
  while (stopRequested == 0) {
    std::array<pollfd, 2> watched = {pollfd{port->Near(), POLLIN, 0},
                                     pollfd{watchInput ? STDIN_FILENO : -1, POLLIN, 0}};
    ::poll(watched.data(), watched.size(), kTickMs);
    if ((watched[0].revents & POLLIN) != 0 &&
        ::read(port->Near(), buffer.data(), buffer.size()) > 0 && !start) {
      start = std::chrono::steady_clock::now();
    }
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0 &&
        ::read(STDIN_FILENO, buffer.data(), buffer.size()) == 0) {
      break;
    }
    if (!start) continue;
    const double due =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - *start).count() *
        options.speed * 1e6;
    while (next && static_cast<double>(next->micros - firstMicros) <= due) {
      if (!WriteAll(port->Near(), next->bytes)) break;
      bytes += next->bytes.size();
      ++played;
      next = NextReceived(*capture, options.replay);
    }
    if (!next && !finished) {
      // The line stays open, as a chip that has gone quiet, until the chip is stopped.
      std::fprintf(stderr, "tamrin-chip: replay finished\n");
      finished = true;
    }
  }
  std::fprintf(stderr, "tamrin-chip: replayed %zu chunks, %llu bytes\n", played,
               static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const tamrin::Result<tamrin::chip::Options> parsed = tamrin::chip::ParseOptions(arguments);
  if (!parsed) {
    std::fprintf(stderr, "tamrin-chip: %s\nTry 'tamrin-chip --help'.\n", parsed.Reason().c_str());
    return 2;
  }
  if (parsed->help) {
    std::fputs(tamrin::chip::HelpText().c_str(), stdout);
    return 0;
  }
  if (parsed->version) {
    std::printf("tamrin-chip %s\n", TAMRIN_VERSION);
    return 0;
  }
  struct sigaction action = {};
  action.sa_handler = RequestStop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  if (!parsed->replay.empty()) return Replay(*parsed);
  return Run(*parsed);
}
