#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Chip.h"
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
  struct stat info {};
  return ::fstat(STDIN_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || ::isatty(STDIN_FILENO));
}

// Pieces every 5 ms: about ten bytes at the line rate, as a UART's FIFO hands them over.
constexpr int kTickMs = 5;

int Run(const tamrin::chip::Options& options) {
  std::string error;
  const auto port = tamrin::chip::PublishedPort::Open(options.link, error);
  if (!port) {
    std::fprintf(stderr, "tamrin-chip: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", port->Link().c_str());
  std::fflush(stdout);

  tamrin::chip::Chip chip(options.seed);
  tamrin::chip::PacedLine line(port->Near(), options.seed, options.dropRate, options.noiseRate);
  const bool watchInput = WatchInput();
  const auto start = std::chrono::steady_clock::now();
  std::array<char, 4096> buffer{};
  bool hungUp = false;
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
    if (options.hangupAfter > 0 && now >= options.hangupAfter) {
      port->HangUp();
      hungUp = true;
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
  std::fprintf(stderr, "tamrin-chip: sent %llu bytes, %llu samples%s\n",
               static_cast<unsigned long long>(line.SentBytes()),
               static_cast<unsigned long long>(line.SentSamples()), hungUp ? "; hung up" : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto parsed = tamrin::chip::ParseOptions(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "tamrin-chip: %s\nTry 'tamrin-chip --help'.\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(tamrin::chip::HelpText().c_str(), stdout);
    return 0;
  }
  struct sigaction action {};
  action.sa_handler = RequestStop;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return Run(*parsed.options);
}
