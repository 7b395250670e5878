#include "BeatLog.h"

#include <cerrno>

#include "posix/ErrorText.h"

namespace tamrin::chip {

Result<BeatLog> BeatLog::Open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "we");
  if (file == nullptr) return Failure{posix::ErrorText(errno)};
  return BeatLog(file);
}

void BeatLog::Write(std::uint64_t sampleIndex) {
  std::fprintf(file_.get(), "%llu\n", static_cast<unsigned long long>(sampleIndex));
  std::fflush(file_.get());
}

}  // namespace tamrin::chip
