#include "EcgFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "posix/ErrorText.h"
#include "posix/UniqueFd.h"

namespace tamrin::chip {

namespace {

// The rates an ECG recorder uses lie well inside these: below 50 a second a QRS complex is
// lost, and a rate above 20000 is a mistaken --ecg-rate rather than an ECG.
constexpr double kLowestRate = 50;
constexpr double kHighestRate = 20000;
constexpr double kShortestSeconds = 2;

// The version field that begins every EDF and EDF+ file, and BDF's.
bool StartsAsEdf(std::string_view head) {
  return head == std::string_view("0       ", 8) || head == std::string_view(
                                                                "\xff"
                                                                "BIOSEMI",
                                                                8);
}

Failure Failed(const char* format, double value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  return Failure{text};
}

// More text than kMostEcgSamples lines of a sample each: refused by its size, unread.
constexpr std::uint64_t kMostTextBytes = std::uint64_t{512} << 20;

// The file's first `limit` bytes, of a regular file only: a directory or a FIFO is refused
// rather than read.
Result<std::string> ReadFile(const std::string& path, std::size_t limit) {
  const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info = {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0) return Failure{posix::ErrorText(errno)};
  if (!S_ISREG(info.st_mode)) {
    return Failure{S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file"};
  }
  if (limit > kMostTextBytes && static_cast<std::uint64_t>(info.st_size) > kMostTextBytes) {
    return Failure{"it is " + std::to_string(info.st_size) + " bytes of text, more than the " +
                   std::to_string(kMostTextBytes >> 20) + " MiB the chip reads"};
  }
  std::string content;
  content.reserve(std::min(limit, static_cast<std::size_t>(info.st_size)));
  char buffer[65536];
  while (content.size() < limit) {
    const ssize_t count = ::read(fd.Get(), buffer, std::min(sizeof buffer, limit - content.size()));
    if (count == 0) return content;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Failure{posix::ErrorText(errno)};
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

Result<EcgRecording> ReadAnyKind(const EcgFileRequest& request) {
  const auto head = ReadFile(request.path, 8);
  if (!head) return Failure{head.Reason()};
  if (StartsAsEdf(*head)) {
    if (request.rate != 0) return Failure{"an EDF file gives its own rate: no --ecg-rate"};
    return ReadEdfEcg(request.path, request.signal);
  }
  if (request.signal != 0) return Failure{"it is not an EDF file, so it has no --ecg-signal"};
  if (request.rate == 0) {
    return Failure{"it is not an EDF file; a text file of samples needs --ecg-rate HZ"};
  }
  const auto content = ReadFile(request.path, std::numeric_limits<std::size_t>::max());
  if (!content) return Failure{content.Reason()};
  auto samples = ParseTextEcg(*content);
  if (!samples) return std::move(samples).TakeFailure();
  return EcgRecording{std::move(*samples), request.rate, "its samples"};
}

}  // namespace

Result<EcgRecording> ReadEcgFile(const EcgFileRequest& request) {
  auto recording = ReadAnyKind(request);
  if (!recording) return recording;
  if (recording->rate < kLowestRate || recording->rate > kHighestRate) {
    return Failed("a rate of %g samples a second is not an ECG's (50 to 20000)", recording->rate);
  }
  const double seconds = static_cast<double>(recording->samples.size()) / recording->rate;
  if (seconds < kShortestSeconds) {
    return Failed("only %.2f s of signal: the chip needs at least 2 s", seconds);
  }
  return recording;
}

}  // namespace tamrin::chip
