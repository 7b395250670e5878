#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "posix/UniqueFd.h"

namespace tamrin::chip {

// The real virtual chip, run as a process of its own for as long as a test or the line-rate
// probe needs it.
class ChipProcess {
 public:
  // Starts tamrin-chip with --link and the further options, and waits for the link. With
  // `keepReport`, what the chip writes on standard error is kept for Report.
  explicit ChipProcess(const std::string& link, const std::vector<std::string>& options = {},
                       bool keepReport = false);
  ChipProcess(const ChipProcess&) = delete;
  ChipProcess& operator=(const ChipProcess&) = delete;
  ~ChipProcess();

  bool Published() const { return published_; }
  // Ends the chip with SIGTERM (unless it ended already), with SIGKILL if it has not ended
  // within a generous limit, and returns its wait status.
  int Stop();
  // After Stop: its standard error, which ends with what it sent.
  const std::string& Report() const { return report_; }

 private:
  // Whether the chip ended by the deadline, its standard error read meanwhile.
  bool Ended(std::chrono::steady_clock::time_point deadline);
  // Reads the rest of the standard error, up to its end or the deadline.
  void ReadReport(std::chrono::steady_clock::time_point deadline);
  // Reads what the standard error holds now; false when it held nothing.
  bool ReadSomeReport();

  pid_t pid_ = -1;
  // The write end of the chip's standard input: when the starter ends, however it ends, the
  // chip sees the end of its input and stops instead of flooding on alone.
  posix::UniqueFd lifeline_;
  posix::UniqueFd reportEnd_;
  std::string report_;
  bool published_ = false;
  int status_ = -1;
};

}  // namespace tamrin::chip
