#include "ChipProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

int ChipProcess::Stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
  }
  ReadReport();
  return status_;
}

void ChipProcess::ReadReport() {
  if (!reportEnd_.Valid()) return;
  char buffer[256];
  for (ssize_t n; (n = ::read(reportEnd_.Get(), buffer, sizeof buffer)) > 0;)
    report_.append(buffer, static_cast<std::size_t>(n));
  reportEnd_.Reset();
}

ChipProcess::~ChipProcess() {
  Stop();
}

}  // namespace tamrin::chip
