#include "Chip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tamrin::chip {

namespace {

constexpr int kBlockSamples = 32;
constexpr double kBlockSeconds = kBlockSamples / Heart::kSampleRate;  // 128 ms
constexpr std::uint64_t kBlocksPerReport = 39;                        // about every 5 s
constexpr std::uint64_t kFloodBlocksPerReport = 4;
constexpr std::array<int, 5> kWindowSeconds = {16, 32, 64, 128, 256};
constexpr std::size_t kMaxCommandLength = 64;
constexpr std::size_t kMaxTestBacklog = std::size_t{8} * kBlockSamples;

std::string Padded(const char* key, double value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%s=%0*ld\r", key, width, std::lround(value));
  return text;
}

}  // namespace

Chip::Chip(std::uint32_t seed) : heart_(seed) {
  analysis_.SetWindowSeconds(kWindowSeconds[windowStep_]);
}

Chip::Chip(std::uint32_t seed, EcgTrack ecg) : Chip(seed) {
  ecg_.emplace(std::move(ecg));
}

std::string Chip::Parameters() const {
  char text[32];
  std::snprintf(text, sizeof text, "BU=W%03d S%d G%d\r", kWindowSeconds[windowStep_], sensitivity_,
                gain_);
  return text;
}

void Chip::Receive(std::string_view bytes, Outbox& out) {
  for (const char byte : bytes) {
    if (testBytesDue_ > 0) {
      --testBytesDue_;
      if (testInput_) testSamples_.push_back(byte);
      continue;
    }
    if (byte != '\r') {
      if (line_.size() < kMaxCommandLength) line_.push_back(byte);
      continue;
    }
    Command(line_, out);
    line_.clear();
  }
  while (testSamples_.size() > kMaxTestBacklog)
    testSamples_.pop_front();
}

void Chip::Command(std::string_view line, Outbox& out) {
  const auto step = [&](int& value, int by, int low, int high) {
    value = std::clamp(value + by, low, high);
    out.Put(Parameters(), false);
  };
  if (line.empty()) {
    streaming_ = true;
  } else if (line == "RS") {
    streaming_ = false;
  } else if (line.substr(0, line.find('=')) == "RAW") {
    testBytesDue_ = kBlockSamples;  // a test block follows, whatever number it announces
  } else if (line == "INIT") {
    analysis_.Restart();
    detector_.Restart();
    lastEcgBeat_.reset();
    out.Put("INIT\r", false);
  } else if (line == "D+") {
    testInput_ = true;
  } else if (line == "D-") {
    testInput_ = false;
    testSamples_.clear();
  } else if (line == "W-" || line == "W+") {
    step(windowStep_, line[1] == '+' ? 1 : -1, 0, static_cast<int>(kWindowSeconds.size()) - 1);
    analysis_.SetWindowSeconds(kWindowSeconds[windowStep_]);
  } else if (line == "S-" || line == "S+") {
    step(sensitivity_, line[1] == '+' ? 1 : -1, 1, 9);
    detector_.SetSensitivity(sensitivity_);
  } else if (line == "G-" || line == "G+") {
    step(gain_, line[1] == '+' ? 1 : -1, 1, 8);
  }
}

void Chip::AdvanceTo(double seconds, Outbox& out) {
  while (static_cast<double>(blocks_ + 1) * kBlockSeconds <= seconds) {
    ++blocks_;
    if (testInput_) {
      // The console's blocks arrive on its own clock: send as many as have come in.
      while (testSamples_.size() >= kBlockSamples) {
        std::string samples(testSamples_.begin(), testSamples_.begin() + kBlockSamples);
        testSamples_.erase(testSamples_.begin(), testSamples_.begin() + kBlockSamples);
        SendBlock(samples, nullptr, out);
      }
    } else {
      std::vector<std::size_t> ecgBeats;
      const std::string samples = HeartBlock(ecgBeats);
      SendBlock(samples, ecg_ ? &ecgBeats : nullptr, out);
    }
    if (blocks_ % kBlocksPerReport == 0 && streaming_) SendAnalysis(out);
  }
}

void Chip::SendNextBlock(Outbox& out) {
  ++blocks_;
  std::vector<std::size_t> ecgBeats;
  SendBlock(HeartBlock(ecgBeats), nullptr, out);
  char beat[16];
  std::snprintf(beat, sizeof beat, "IHR=%03llu\r",
                60 + static_cast<unsigned long long>(blocks_ % 30));
  out.Put(beat, false);
  if (blocks_ % kFloodBlocksPerReport == 0) SendAnalysis(out);
}

std::string Chip::HeartBlock(std::vector<std::size_t>& ecgBeats) {
  std::string samples;
  for (int i = 0; i < kBlockSamples; ++i) {
    if (!ecg_) {
      samples.push_back(static_cast<char>(heart_.NextSample(gain_)));
      continue;
    }
    const EcgHeart::Sample sample = ecg_->Next(gain_);
    samples.push_back(static_cast<char>(sample.value));
    if (sample.beat) ecgBeats.push_back(static_cast<std::size_t>(i));
  }
  return samples;
}

void Chip::SendBlock(const std::string& samples, const std::vector<std::size_t>* ecgBeats,
                     Outbox& out) {
  std::string beats;
  if (ecgBeats) {
    for (const std::size_t offset : *ecgBeats)
      EcgBeat(offset, beats);
    ecgSamples_ += samples.size();
  } else {
    for (const char sample : samples) {
      if (const auto interval = detector_.Take(static_cast<std::uint8_t>(sample))) {
        const double seconds = *interval / Heart::kSampleRate;
        analysis_.AddInterval(seconds);
        beats += Padded("IHR", 60 / seconds, 3);
      }
    }
  }
  if (!streaming_) return;
  out.Put("RAW=32\r", false);
  out.Put(samples, true);
  out.Put(beats, false);
  sentSamples_ += samples.size();
}

// The ECG's beat lines come with the block that holds the R peak, as a chip that knows its
// heart: the first one since the start or INIT only marks where the next interval begins.
void Chip::EcgBeat(std::size_t offset, std::string& lines) {
  const std::uint64_t at = ecgSamples_ + offset;
  if (lastEcgBeat_) {
    const double seconds = static_cast<double>(at - *lastEcgBeat_) / EcgTrack::kSampleRate;
    analysis_.AddInterval(seconds);
    lines += Padded("IHR", 60 / seconds, 3);
  }
  lastEcgBeat_ = at;
  if (streaming_ && onEcgBeat_) onEcgBeat_(sentSamples_ + offset);
}

void Chip::SendAnalysis(Outbox& out) {
  const auto figures = analysis_.Figures();
  if (!figures) return;
  out.Put(Padded("HR", figures->heartRate, 3) + Padded("SD", figures->sdnn, 3) +
              Padded("TP", figures->totalPower, 4) + Padded("VL", figures->veryLowPower, 4) +
              Padded("LF", figures->lowPower, 4) + Padded("HF", figures->highPower, 4) +
              Padded("WL", kWindowSeconds[windowStep_], 3),
          false);
}

}  // namespace tamrin::chip
