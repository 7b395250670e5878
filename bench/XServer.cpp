#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

constexpr int kReadyFd = 3;

// Nanoseconds on a CPU, summed over the process's threads, from the scheduler's own count:
// the clock ticks of /proc/PID/stat come in 10 ms steps, a tenth of what the X server takes
// in a probe run.
std::optional<double> ScheduledSeconds(pid_t pid) {
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::uint64_t nanoseconds = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    std::uint64_t onCpu = 0;
    if (schedstat >> onCpu) {
      nanoseconds += onCpu;
      any = true;
    }
  }
  if (!any) return std::nullopt;
  return static_cast<double>(nanoseconds) / 1e9;
}

// User and kernel time in clock ticks, for a kernel without scheduler statistics.
double TickedSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The fields after the command's name, which ends at the last ')'.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0;
  unsigned long long kernel = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) {
      kernel = std::stoull(field);
      break;
    }
  }
  return static_cast<double>(user + kernel) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

Spawned::Spawned(const std::vector<std::string>& argv, bool withReadyPipe) {
  int ready[2] = {-1, -1};
  if (withReadyPipe && ::pipe2(ready, O_CLOEXEC) != 0) return;
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (withReadyPipe) posix_spawn_file_actions_adddup2(&actions, ready[1], kReadyFd);
  if (::posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (withReadyPipe) {
    ::close(ready[1]);
    readyFd_ = ready[0];
  }
}

Spawned::~Spawned() {
  Stop();
  if (readyFd_ >= 0) ::close(readyFd_);
}

double Spawned::CpuSeconds() const {
  if (pid_ <= 0) return 0;
  if (const std::optional<double> seconds = ScheduledSeconds(pid_)) return *seconds;
  return TickedSeconds(pid_);
}

std::optional<std::string> Spawned::ReadReady(int limitMs) {
  std::string line;
  pollfd ready{readyFd_, POLLIN, 0};
  while (readyFd_ >= 0 && ::poll(&ready, 1, limitMs) > 0) {
    char byte = 0;
    if (::read(readyFd_, &byte, 1) != 1) break;
    if (byte == '\n') return line;
    line.push_back(byte);
  }
  return std::nullopt;
}

void Spawned::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // One that has not ended well after the request is stuck, and must not hang the probe.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

XServer::XServer(const std::string& screen)
    : process_({"/usr/bin/Xvfb", "-displayfd", std::to_string(kReadyFd), "-screen", "0", screen,
                "-nolisten", "tcp"},
               true) {
  if (const std::optional<std::string> number = process_.ReadReady(10'000)) {
    display_ = ":" + *number;
  }
}
