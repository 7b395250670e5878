#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BeatDetector.h"
#include "EcgHeart.h"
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
  // Plays a real ECG instead of the synthetic heart: its beat lines and analysis come from
  // the track's own beats, which S-/S+ leave as they are.
  Chip(std::uint32_t seed, EcgTrack ecg);

  // Told of each of the ECG's beats as the block that holds it is sent: its R peak's index
  // among all the samples sent on the line, from 0 (INIT does not reset it).
  void OnEcgBeat(std::function<void(std::uint64_t)> onBeat) { onEcgBeat_ = std::move(onBeat); }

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
  // The input's next block; with an ECG, the offsets of its beats in `ecgBeats`.
  std::string HeartBlock(std::vector<std::size_t>& ecgBeats);
  // Beat lines from the detector, or from the ECG's own beats when `ecgBeats` is given.
  void SendBlock(const std::string& samples, const std::vector<std::size_t>* ecgBeats, Outbox& out);
  void EcgBeat(std::size_t offset, std::string& lines);
  void SendAnalysis(Outbox& out);

  Heart heart_;
  std::optional<EcgHeart> ecg_;
  std::function<void(std::uint64_t)> onEcgBeat_;
  std::uint64_t ecgSamples_ = 0;  // of the ECG played, for its beats' intervals
  std::optional<std::uint64_t> lastEcgBeat_;
  std::uint64_t sentSamples_ = 0;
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
