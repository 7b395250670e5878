#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// A program the probe runs beside the console, whose CPU time it can read while it runs.
class Spawned {
 public:
  // Starts argv[0] (a path) with the arguments; `ready` receives the write end of a pipe as
  // file descriptor 3 when given, and what the program writes there is read by ReadReady.
  explicit Spawned(const std::vector<std::string>& argv, bool withReadyPipe = false);
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;
  ~Spawned();

  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Seconds of CPU, user and kernel, that the program has used so far.
  double CpuSeconds() const;
  // The first line the program wrote to descriptor 3, waiting up to the limit.
  std::optional<std::string> ReadReady(int limitMs);
  // Ends it with SIGTERM and waits.
  void Stop();

 private:
  pid_t pid_ = -1;
  int readyFd_ = -1;
};

// A private Xvfb for the probe: the display's name, such as ":3", once it is up.
class XServer {
 public:
  explicit XServer(const std::string& screen);
  const std::optional<std::string>& Display() const { return display_; }
  double CpuSeconds() const { return process_.CpuSeconds(); }

 private:
  Spawned process_;
  std::optional<std::string> display_;
};
