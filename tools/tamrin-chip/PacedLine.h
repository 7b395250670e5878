#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "Chip.h"

namespace tamrin::chip {

// The chip's transmitter: at most 1920 bytes a second (19200 bit/s, ten bit times a byte),
// handed to the line in the few-byte pieces a UART delivers. Faults are applied here.
class PacedLine final : public Outbox {
 public:
  static constexpr double kBytesPerSecond = 1920;

  PacedLine(int fd, std::uint32_t seed, double dropRate, double noiseRate);

  void Put(std::string_view bytes, bool samples) override;
  // Writes what the line could carry by now (seconds since the start).
  void Pump(double now);
  // Bytes the line could still carry by now, beyond what waits: for a flood.
  std::size_t Room(double now) const;

  std::uint64_t SentBytes() const { return sentBytes_; }
  std::uint64_t SentSamples() const { return sentSamples_; }

 private:
  double Credit(double now) const;

  int fd_;
  std::mt19937 random_;
  std::uniform_real_distribution<double> chance_{0.0, 1.0};
  double dropRate_;
  double noiseRate_;
  std::string waiting_;
  std::string waitingKinds_;  // 1 for a sample byte, 0 for text
  double carried_ = 0;        // line time used, in bytes
  double lastNow_ = 0;
  std::uint64_t sentBytes_ = 0;
  std::uint64_t sentSamples_ = 0;
};

}  // namespace tamrin::chip
