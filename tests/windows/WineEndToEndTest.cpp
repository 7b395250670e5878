// The real tamrin.exe under Wine, driven as an operator drives it, against the Linux virtual
// chip on pseudo-terminals that Wine maps as COM5 and COM12. Run by run-under-wine.sh, which
// makes the sandbox, the prefix, the X server and the mapping:
//   TAMRIN_WINE_CONSOLE  the tamrin.exe to run (unpacked from the zip)
//   TAMRIN_WINE_PORTS    the folder of the links com5 and com12 that the mapping names
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChipProcess.h"
#include "LineSpeeds.h"
#include "SessionReader.h"
#include "ShellCommand.h"

extern char** environ;

namespace tamrin::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Wine, its first start of a window and a busy machine are slow: every wait is for a
// condition, with room to spare.
constexpr auto kWindowWait = 90s;
constexpr auto kStepWait = 30s;

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The line settings of a pseudo-terminal, as its other end reads them.
struct LineState {
  bool ok = false;
  termios settings{};
  LineSpeeds speeds;
};

LineState ReadLine(const fs::path& link) {
  LineState state;
  const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return state;
  state.ok = ::tcgetattr(fd, &state.settings) == 0;
  const std::optional<LineSpeeds> speeds = LineSpeedsOf(fd);
  state.ok = state.ok && speeds.has_value();
  if (speeds) state.speeds = *speeds;
  ::close(fd);
  return state;
}

// A line as nobody would leave it for the chip: 9600 bit/s, 7 bits, even parity, two stop
// bits, canonical, echoing, with flow control. What the console sets shows against it.
void Disarrange(const fs::path& link) {
  const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << link;
  termios settings{};
  ASSERT_EQ(::tcgetattr(fd, &settings), 0);
  settings.c_cflag = (settings.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB | CRTSCTS;
  settings.c_lflag |= ICANON | ECHO;
  settings.c_iflag |= IXON | IXOFF;
  ::cfsetispeed(&settings, B9600);
  ::cfsetospeed(&settings, B9600);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
  ::close(fd);
}

bool SetForTheChip(const LineState& line) {
  const termios& s = line.settings;
  return line.ok && line.speeds.input == 19200 && line.speeds.output == 19200 &&
         (s.c_lflag & (ICANON | ECHO)) == 0 && (s.c_iflag & (IXON | IXOFF)) == 0 &&
         (s.c_cflag & (CSTOPB | CRTSCTS)) == 0;
}

std::size_t LinesIn(const fs::path& file) {
  std::ifstream text(file);
  return static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(text), {}, '\n'));
}

class ConsoleUnderWine : public ::testing::Test {
 protected:
  ConsoleUnderWine()
      : console_(Environment("TAMRIN_WINE_CONSOLE")), ports_(Environment("TAMRIN_WINE_PORTS")) {}
  ~ConsoleUnderWine() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void SetUp() override {
    if (console_.empty() || ports_.empty()) GTEST_SKIP() << "run by run-under-wine.sh";
    base_ = ports_.parent_path() /
            ("recordings-" +
             std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
  }

  // Starts the console, recording below base_, and waits for its window.
  void StartConsole() {
    const std::string record = "--record=Z:" + base_.string();
    std::vector<std::string> words = {"wine", console_.string(), record};
    std::vector<char*> argv;
    for (std::string& word : words)
      argv.push_back(word.data());
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawnp(&pid_, "wine", nullptr, nullptr, argv.data(), environ), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto [status, found] =
              RunShellCommand("xdotool search --name '^Heart Rate Variability Processing Chip$'");
          if (status != 0 || found.empty()) return false;
          window_ = found.substr(0, found.find('\n'));
          return true;
        },
        kWindowWait))
        << "no window";
    ASSERT_TRUE(WaitFor([&] { return !OnlyFolderBelow(base_).empty(); }, kStepWait));
    folder_ = OnlyFolderBelow(base_);
  }

  // A click at a point of the window's client area, as the operator's mouse gives it.
  void Click(int x, int y) const {
    RunShellCommand("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " +
                    std::to_string(y) + " click 1");
    std::this_thread::sleep_for(300ms);
  }
  void Keys(const std::string& keys) const {
    RunShellCommand("xdotool key --window " + window_ + " " + keys);
    std::this_thread::sleep_for(300ms);
  }
  void ClickPortBox() const { Click(23, 92); }
  void ClickStartStop() const { Click(120, 376); }
  void ClickPortList() const { Click(60, 90); }

  // Waits until reports.csv has grown by some lines: the chip streams and the console
  // takes it in.
  bool StreamArrives() const {
    const std::size_t before = LinesIn(folder_ / "reports.csv");
    return WaitFor([&] { return LinesIn(folder_ / "reports.csv") >= before + 3; }, kStepWait);
  }

  // Waits for the program to end; its wait status.
  int Ended() {
    int status = 0;
    const bool ended =
        WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, kStepWait);
    EXPECT_TRUE(ended) << "the console did not end";
    if (ended) pid_ = -1;
    return status;
  }

  // Closes the window as the operator does and waits for the program to end.
  void CloseWindow() {
    RunShellCommand("wine taskkill /im tamrin.exe");
    const int status = Ended();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  // The port's events and what went out, as the recording holds them.
  static std::vector<std::string> Events(const ReadSession& read) {
    std::vector<std::string> events;
    for (const auto& annotation : read.annotations) {
      const std::string& text = annotation.text;
      if (text.starts_with("Port ") || text.starts_with("Sent ")) events.push_back(text);
    }
    return events;
  }
  static std::string Sent(const ReadSession& read) {
    std::string sent;
    for (const auto& chunk : read.capture)
      if (chunk.direction == '>') sent += chunk.bytes;
    return sent;
  }

  fs::path console_;
  fs::path ports_;
  fs::path base_;
  fs::path folder_;
  pid_t pid_ = -1;
  std::string window_;
};

// Both mapped ports listed and opened at the chip's settings, a transfer on each, the chip
// unplugged and plugged in again, and the window closed while streaming: all of it in the
// recording, as MNE and EDFlib read it on Linux.
TEST_F(ConsoleUnderWine, ListsOpensStreamsReconnectsAndStopsOnClose) {
  const fs::path com5 = ports_ / "com5";
  const fs::path com12 = ports_ / "com12";
  chip::ChipProcess first(com5.string());
  auto second = std::make_unique<chip::ChipProcess>(com12.string());
  ASSERT_TRUE(first.Published() && second->Published());
  Disarrange(com5);
  Disarrange(com12);
  ASSERT_NO_FATAL_FAILURE(StartConsole());

  // The first entry, COM5, is selected at start-up.
  ClickPortBox();
  ASSERT_TRUE(WaitFor([&] { return SetForTheChip(ReadLine(com5)); }, kStepWait))
      << "COM5 was not opened at 19200 bit/s, raw, without flow control";
  EXPECT_FALSE(SetForTheChip(ReadLine(com12))) << "COM12 was opened too";
  ClickStartStop();
  EXPECT_TRUE(StreamArrives()) << "nothing came from COM5";
  ClickStartStop();
  ClickPortBox();

  // The second entry, \\.\COM12: a refill, then one step down from the first.
  ClickPortList();
  Keys("Down Down");
  ClickPortBox();
  ASSERT_TRUE(WaitFor([&] { return SetForTheChip(ReadLine(com12)); }, kStepWait))
      << "\\\\.\\COM12 was not opened at the chip's settings";
  ClickStartStop();
  EXPECT_TRUE(StreamArrives()) << "nothing came from COM12";

  // Unplugged while streaming, then plugged in again: the console opens the port once it is
  // back and starts the transfer again, so the new chip streams.
  second->Stop();
  second.reset();
  std::this_thread::sleep_for(2s);
  second = std::make_unique<chip::ChipProcess>(com12.string());
  ASSERT_TRUE(second->Published());
  EXPECT_TRUE(StreamArrives()) << "the console did not come back to COM12";

  ASSERT_NO_FATAL_FAILURE(CloseWindow());

  const ReadSession read = ReadRecording(folder_);
  ASSERT_TRUE(read.ok) << read.error;
  const std::vector<std::string> events = Events(read);
  // The loss unticks the box, as the operator's click would ("Port closed"), then notes
  // itself.
  const std::vector<std::string> expected = {
      "Port opened COM5",         "Sent \u240d", "Sent RS",     "Port closed",
      "Port opened \\\\.\\COM12", "Sent \u240d", "Port closed", "Port lost",
      "Port opened \\\\.\\COM12", "Sent \u240d", "Sent RS",     "Port closed"};
  EXPECT_EQ(events, expected);

  // What crossed the line: three starts and two stops went out; the chip's lines came in.
  std::string received;
  for (const auto& chunk : read.capture)
    if (chunk.direction == '<') received += chunk.bytes;
  EXPECT_EQ(Sent(read), "\rRS\r\r\rRS\r");
  EXPECT_NE(received.find("RAW=32"), std::string::npos);
  EXPECT_NE(received.find("IHR="), std::string::npos);
  ASSERT_GT(read.samples.size(), 250u);
  EXPECT_NE(*std::min_element(read.samples.begin(), read.samples.end()),
            *std::max_element(read.samples.begin(), read.samples.end()))
      << "the chip's waveform reached the recording flat";
}

// The user logs off or shuts Windows down while the chip streams: Windows ends the program
// right after telling its windows, so the window goes then, the stop command going out
// once, and the recording ends with the port closed. Last here: it ends Wine's session.
TEST_F(ConsoleUnderWine, TheSessionsEndStopsTheTransferFirst) {
  const fs::path com5 = ports_ / "com5";
  chip::ChipProcess chip(com5.string());
  ASSERT_TRUE(chip.Published());
  ASSERT_NO_FATAL_FAILURE(StartConsole());
  ClickPortBox();
  ASSERT_TRUE(WaitFor([&] { return SetForTheChip(ReadLine(com5)); }, kStepWait));
  ClickStartStop();
  ASSERT_TRUE(StreamArrives());

  RunShellCommand("wine wineboot --end-session");
  Ended();  // Windows, here Wine, ends it: killed is how it goes

  const ReadSession read = ReadRecording(folder_);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(Events(read), (std::vector<std::string>{"Port opened COM5", "Sent \u240d", "Sent RS",
                                                    "Port closed"}));
  EXPECT_EQ(Sent(read), "\rRS\r");
}

}  // namespace
}  // namespace tamrin::test
