#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/UniqueFd.h"

namespace tamrin::test {

// The real virtual chip, run as its own process for as long as the test needs it.
class ChipProcess {
 public:
  // Starts tamrin-chip with --link and the further options, and waits for the link.
  ChipProcess(const std::string& link, const std::vector<std::string>& options = {});
  ChipProcess(const ChipProcess&) = delete;
  ChipProcess& operator=(const ChipProcess&) = delete;
  ~ChipProcess();

  bool Published() const { return published_; }
  // Ends the chip with SIGTERM (unless it ended already) and returns its wait status.
  int Stop();

 private:
  pid_t pid_ = -1;
  // The write end of the chip's standard input: when the test process ends, however it
  // ends, the chip sees the end of its input and stops instead of flooding on alone.
  platform::UniqueFd lifeline_;
  bool published_ = false;
  int status_ = -1;
};

}  // namespace tamrin::test
