#include "PacedLine.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tamrin::chip {

namespace {
// A late wake-up does not turn into a burst longer than this much line time.
constexpr double kMaxBurstSeconds = 0.05;
}  // namespace

PacedLine::PacedLine(int fd, std::uint32_t seed, double dropRate, double noiseRate)
    : fd_(fd), random_(seed ^ 0x5eedu), dropRate_(dropRate), noiseRate_(noiseRate) {}

void PacedLine::Put(std::string_view bytes, bool samples) {
  waiting_.append(bytes);
  waitingKinds_.append(bytes.size(), samples ? '\1' : '\0');
}

double PacedLine::Credit(double now) const {
  const double floor = now * kBytesPerSecond - kMaxBurstSeconds * kBytesPerSecond;
  return now * kBytesPerSecond - std::max(carried_, floor);
}

std::size_t PacedLine::Room(double now) const {
  const double credit = Credit(now);
  return credit > static_cast<double>(waiting_.size())
             ? static_cast<std::size_t>(credit) - waiting_.size()
             : 0;
}

void PacedLine::Pump(double now) {
  carried_ = std::max(carried_, now * kBytesPerSecond - kMaxBurstSeconds * kBytesPerSecond);
  lastNow_ = now;
  std::string piece;
  std::string kinds;
  std::size_t taken = 0;
  while (taken < waiting_.size() && carried_ + 1 <= now * kBytesPerSecond) {
    carried_ += 1;
    if (noiseRate_ > 0 && chance_(random_) < noiseRate_) {
      piece.push_back(static_cast<char>(random_() & 0xff));  // garbage, as from a wrong speed
      kinds.push_back('\0');
      continue;
    }
    const bool lost = dropRate_ > 0 && chance_(random_) < dropRate_;
    if (!lost) {
      piece.push_back(waiting_[taken]);
      kinds.push_back(waitingKinds_[taken]);
    }
    ++taken;
  }
  waiting_.erase(0, taken);
  waitingKinds_.erase(0, taken);
  if (piece.empty()) return;
  // What the far end cannot take now is lost, as on a line with no one listening.
  const ssize_t written = ::write(fd_, piece.data(), piece.size());
  if (written <= 0) return;
  sentBytes_ += static_cast<std::uint64_t>(written);
  sentSamples_ +=
      static_cast<std::uint64_t>(std::count(kinds.begin(), kinds.begin() + written, '\1'));
}

}  // namespace tamrin::chip
