#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "BeatDetector.h"
#include "Heart.h"
#include "HrvAnalysis.h"

namespace tamrin::chip {

// Where the chip's output goes, with the sample bytes told apart for the count.
class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void Put(std::string_view bytes, bool samples) = 0;
};

// The chip's side of the serial protocol: commands and test blocks in; raw blocks, beat
// lines and analysis lines out, on the chip's own clock of 250 samples per second.
class Chip {
 public:
  explicit Chip(std::uint32_t seed);

  // Bytes from the console, cut anywhere.
  void Receive(std::string_view bytes, Outbox& out);
  // Runs the clock on to this many seconds since the start and sends what became due.
  void AdvanceTo(double seconds, Outbox& out);
  // For a flood: the next block, its beat lines and, now and then, the analysis lines.
  void SendNextBlock(Outbox& out);

  bool Streaming() const { return streaming_; }
  bool TestInput() const { return testInput_; }
  std::string Parameters() const;

 private:
  void Command(std::string_view line, Outbox& out);
  void SendBlock(const std::string& samples, Outbox& out);
  void SendAnalysis(Outbox& out);

  Heart heart_;
  BeatDetector detector_;
  HrvAnalysis analysis_;
  bool streaming_ = false;
  bool testInput_ = false;
  int windowStep_ = 2;  // index into the window lengths: 64 s
  int sensitivity_ = 5;
  int gain_ = 4;
  std::uint64_t blocks_ = 0;
  std::string line_;  // command being received
  std::uint16_t testBytesDue_ = 0;
  std::deque<char> testSamples_;  // the console's test blocks, while they are the input
};

}  // namespace tamrin::chip
