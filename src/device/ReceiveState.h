#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/RollingMeasures.h"
#include "device/HeartBeats.h"
#include "device/LineList.h"
#include "device/LinkCounters.h"
#include "device/ReportLine.h"
#include "device/TrendHistory.h"
#include "device/Waveform.h"

namespace tamrin::device {

// Everything the console shows of what the chip sent: the receive log with the line being
// assembled, the two report lists, the value readouts and the waveform ring, beside the
// link's counters; and what changed since the views last looked. The decoder writes here
// and nowhere else; once per frame the views (and anything else that follows the chip)
// take the changes and read what they need.
class ReceiveState {
 public:
  // What changed since the last frame.
  struct Changes {
    LineChange receiveLog;
    LineChange beats;
    LineChange analysis;
    std::uint8_t readouts = 0;  // a bit for each Readout that changed
    RingChanges ring;
    std::size_t heartBeatsFrom = 0;  // the first of HeartBeats() not taken before

    bool ReadoutChanged(Readout readout) const {
      return (readouts & (1u << static_cast<unsigned>(readout))) != 0;
    }
  };

  // What arrived since it was last taken, in order, for a follower that keeps it all (the
  // recorder): every completed line but RAW, with the time of the chunk that completed it
  // and its place among the samples, every raw sample, and every beat found in them.
  struct ArrivedLine {
    std::uint64_t micros = 0;
    std::string line;
    std::size_t samplesBefore = 0;  // of this Arrivals' samples, those that came before it
    // The samples that came after it in the same chunk: a chunk read after a stall holds
    // seconds of the stream, and the line came that much before the chunk's time.
    std::size_t samplesAfter = 0;
  };
  // A beat is found some samples after its R peak, which may have come in an earlier
  // Arrivals, and the stream's count (SampleIndex) is not the follower's.
  struct ArrivedBeat {
    std::size_t foundAt = 0;       // of this Arrivals' samples, the one that found it
    std::uint32_t peakBack = 0;    // how many samples before that one its R peak lies
    std::uint32_t intervalMs = 0;  // from the beat before; 0: none since detection restarted
  };
  struct Arrivals {
    std::vector<ArrivedLine> lines;
    std::string samples;
    std::uint64_t samplesMicros = 0;  // the time of the chunk that brought the last sample
    std::vector<ArrivedBeat> beats;
  };

  explicit ReceiveState(LinkCounters& counters) : counters(counters) {}
  ReceiveState(const ReceiveState&) = delete;
  ReceiveState& operator=(const ReceiveState&) = delete;

  LinkCounters& counters;
  LineList receiveLog;
  LineList beats;     // Memo3: "IHR" and every key the console does not know
  LineList analysis;  // Memo4: the analysis lines
  // The numeric values and the operator's marks since the console started; Reset and
  // reconnects leave them.
  TrendHistory trends;

  LineList& Pane(ReportPane pane) { return pane == ReportPane::kAnalysis ? analysis : beats; }

  // A readout's whole text, as its label shows it; empty until the chip set it.
  const std::string& Readout(device::Readout readout) const {
    return readouts_[static_cast<std::size_t>(readout)];
  }
  void SetReadout(device::Readout readout, std::string_view prefix, std::string_view value);

  std::uint8_t Sample(std::size_t point) const { return ring_[point]; }
  // Writes the next sample at the running ring position.
  void StoreSample(std::uint8_t sample) {
    const std::size_t point = RingPoint(counters.SampleIndex);
    ring_[point] = sample;
    ringChanges_.Add(point);
    peaks_.reset(point);
    if (const std::optional<HeartBeat> beat = finder_.Take(sample, counters.SampleIndex))
      NoteBeat(*beat);
    ++counters.SampleIndex;
    if (following_) {
      arrivals_.samples.push_back(static_cast<char>(sample));
      arrivals_.samplesMicros = arrivalMicros_;
    }
  }

  // The beats found in the raw signal, and whether a ring point still holds a beat's R peak.
  const BeatList& HeartBeats() const { return heartBeats_; }
  bool PeakInRing(std::size_t point) const { return peaks_.test(point); }
  // INIT: the chip's stream starts anew.
  void RestartBeatFinding() { finder_.Restart(); }
  // While the chip's input is the console's test sawtooth, no beat is looked for in it.
  void SetTestInput(bool on) { finder_.SetTestInput(on); }

  // Arrivals are kept only while followed.
  void Follow(bool on) {
    following_ = on;
    arrivals_ = {};
    chunkLines_ = 0;
  }
  // The time given to the lines that the next chunk completes.
  void SetArrivalTime(std::uint64_t micros) {
    SettleChunk();
    arrivalMicros_ = micros;
  }
  void NoteLine(std::string_view line) {
    if (following_) {
      arrivals_.lines.push_back({arrivalMicros_, std::string(line), arrivals_.samples.size()});
    }
  }
  Arrivals TakeArrivals() {
    SettleChunk();
    chunkLines_ = 0;
    return std::exchange(arrivals_, {});
  }

  bool Changed() const;
  // What changed since the last call; from now on, nothing.
  Changes TakeChanges();
  // The same, but the three lists keep their changes for a later call.
  Changes TakeChangesButLists();
  bool ListsChanged() const {
    return receiveLog.Changed() || beats.Changed() || analysis.Changed();
  }

 private:
  void NoteBeat(const HeartBeat& beat);
  // The chunk in hand is whole: its lines learn the samples that followed them in it.
  void SettleChunk() {
    for (std::size_t n = chunkLines_; n < arrivals_.lines.size(); ++n) {
      arrivals_.lines[n].samplesAfter = arrivals_.samples.size() - arrivals_.lines[n].samplesBefore;
    }
    chunkLines_ = arrivals_.lines.size();
  }

  std::array<std::string, 6> readouts_;
  std::uint8_t readoutChanges_ = 0;
  std::array<std::uint8_t, kRingPoints> ring_{};
  RingChanges ringChanges_;
  BeatFinder finder_;
  BeatList heartBeats_;
  // The signal's beats' RMSSD, SDNN and LF/HF over the last five minutes, for the trends.
  analysis::RollingMeasures rolling_;
  std::bitset<kRingPoints> peaks_;
  bool following_ = false;
  std::uint64_t arrivalMicros_ = 0;
  Arrivals arrivals_;
  std::size_t chunkLines_ = 0;  // the first line of the chunk in hand
};

}  // namespace tamrin::device
