#include "FileSizeLimit.h"

#include <sys/resource.h>

#include <csignal>

namespace tamrin::test {

const bool FileSizeLimit::kAvailable = true;

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  savedCurrent_ = saved.rlim_cur;
  savedMaximum_ = saved.rlim_max;
  previous_ = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), saved.rlim_max};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  const rlimit saved{static_cast<rlim_t>(savedCurrent_), static_cast<rlim_t>(savedMaximum_)};
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_);
}

}  // namespace tamrin::test
