#include "ChipProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace tamrin::chip {

ChipProcess::ChipProcess(const std::string& link, const std::vector<std::string>& options,
                         bool keepReport) {
  std::vector<std::string> arguments = {TAMRIN_CHIP_PATH, "--link", link};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments)
    argv.push_back(argument.data());
  argv.push_back(nullptr);
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return;
  const posix::UniqueFd inputEnd(input[0]);
  lifeline_.Reset(input[1]);
  posix::UniqueFd reportStart;
  if (keepReport) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    reportEnd_.Reset(report[0]);
    // Read without blocking, so that reading it has a time limit.
    ::fcntl(report[0], F_SETFL, O_NONBLOCK);
    reportStart.Reset(report[1]);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inputEnd.Get(), STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  if (reportStart.Valid())
    posix_spawn_file_actions_adddup2(&actions, reportStart.Get(), STDERR_FILENO);
  if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // A loaded machine may take a while to start it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  struct stat info = {};
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::stat(link.c_str(), &info) == 0) {
      published_ = true;
      break;
    }
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;  // refused to start
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

// How long a chip asked to stop, or its standard error after it ended, may take: far beyond
// what a loaded machine needs, so that only a stuck chip is killed.
constexpr auto kStopLimit = std::chrono::seconds(20);

}  // namespace

int ChipProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (!Ended(std::chrono::steady_clock::now() + kStopLimit)) {
      // A chip that ignores the request must not hang its test: SIGKILL cannot be refused.
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
    }
    pid_ = -1;
  }
  ReadReport(std::chrono::steady_clock::now() + kStopLimit);
  return status_;
}

bool ChipProcess::Ended(std::chrono::steady_clock::time_point deadline) {
  while (::waitpid(pid_, &status_, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Read while waiting: a chip whose report fills the pipe would block writing it.
    if (!ReadSomeReport()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void ChipProcess::ReadReport(std::chrono::steady_clock::time_point deadline) {
  while (reportEnd_.Valid() && std::chrono::steady_clock::now() < deadline) {
    if (!ReadSomeReport()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reportEnd_.Reset();
}

bool ChipProcess::ReadSomeReport() {
  if (!reportEnd_.Valid()) return false;
  char buffer[4096];
  const ssize_t n = ::read(reportEnd_.Get(), buffer, sizeof buffer);
  if (n > 0) {
    report_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) reportEnd_.Reset();  // the end of it
  return false;
}

ChipProcess::~ChipProcess() {
  Stop();
}

}  // namespace tamrin::chip
