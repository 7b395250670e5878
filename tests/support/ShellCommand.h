#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "posix/UniqueFd.h"

extern char** environ;

namespace tamrin::test {

namespace shell {

using Clock = std::chrono::steady_clock;

// Starts sh -c command in a process group of its own, its output and errors into `output`
// and its input from /dev/null; the shell's process id, or -1.
inline pid_t Start(const std::string& command, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string shell = "sh", option = "-c", line = command;
  char* argv[] = {shell.data(), option.data(), line.data(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Appends what the command writes to `said` until its output ends; false if the deadline
// came first.
inline bool ReadToEnd(int output, Clock::time_point deadline, std::string& said) {
  char buffer[4096];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{output, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 1000))) <= 0) continue;
    const ssize_t count = ::read(output, buffer, sizeof buffer);
    if (count > 0) {
      said.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return true;
    }
  }
}

// The shell's wait status once it ended; false if the deadline came first.
inline bool WaitUntil(pid_t pid, Clock::time_point deadline, int& status) {
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > deadline) return false;
    ::usleep(10'000);
  }
  return true;
}

}  // namespace shell

// A command as a shell runs it: its exit status (-1 when it did not exit) and what it wrote
// on its output and its errors together. A command still running after the limit is killed
// with all it started, and says so, so that a stuck program ends its test instead of hanging.
inline std::pair<int, std::string> RunShellCommand(
    const std::string& command, std::chrono::seconds limit = std::chrono::seconds(90)) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {-1, "no pipe for the command"};
  const posix::UniqueFd output(ends[0]);
  const pid_t pid = shell::Start(command, ends[1]);
  ::close(ends[1]);
  if (pid < 0) return {-1, "/bin/sh could not be started"};
  std::string said;
  const auto deadline = shell::Clock::now() + limit;
  int status = 0;
  if (!shell::ReadToEnd(output.Get(), deadline, said) || !shell::WaitUntil(pid, deadline, status)) {
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (!said.empty() && said.back() != '\n') said += '\n';
    return {-1, said + "[killed: the command had not ended after " + std::to_string(limit.count()) +
                    " s]"};
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, said};
}

}  // namespace tamrin::test
