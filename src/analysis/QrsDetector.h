#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "analysis/QrsFilters.h"
#include "analysis/QrsHistory.h"
#include "analysis/QrsLevels.h"
#include "analysis/QrsPeakFinder.h"
#include "analysis/QrsRPeak.h"
#include "analysis/QrsRhythm.h"

namespace tamrin::analysis {

// One beat found in the chip's raw signal.
struct QrsBeat {
  // The R peak's sample, counted from the detector's start or last Restart: index / 250 is
  // its time in seconds.
  std::uint64_t index;
  // Found by searching back for a missed beat: reported up to 1.66 intervals after its R peak
  // rather than within 0.3 s.
  bool searchedBack;

  friend bool operator==(const QrsBeat&, const QrsBeat&) = default;
};

// Finds the beats in the chip's raw ECG (0 to 255 around 128, 250 samples a second) as the
// samples arrive, after Pan J, Tompkins WJ. A real-time QRS detection algorithm. IEEE Trans
// Biomed Eng 1985: band-pass, derivative, squaring and moving-window integration; adaptive
// thresholds on both the integrated and the band-passed signal; a 200 ms refractory period;
// a T wave told from a QRS by its slope; and a search back for a beat missed by the thresholds.
// It reports each beat 0.2 to 0.3 s after its R peak (a beat found by searching back, later).
// It learns the signal's levels in its first 2 s and reports no beat before that. The beats
// depend only on the samples, never on how the stream was cut.
class QrsDetector {
 public:
  static constexpr std::size_t kSampleRate = 250;
  static constexpr std::uint64_t kLearningSamples = 2 * kSampleRate;

  std::optional<QrsBeat> Take(std::uint8_t sample);
  // The same as taking the samples one by one.
  template <typename OnBeat>
  void Take(std::span<const std::uint8_t> samples, OnBeat&& onBeat) {
    for (const std::uint8_t sample : samples) {
      if (const std::optional<QrsBeat> beat = Take(sample)) onBeat(*beat);
    }
  }

  // The chip was initialised again: its stream starts anew, and sample indices from 0, as the
  // console's own count does. The filters start afresh, since the samples before and after
  // are not one signal, and so does the search for the next beat, since the time between is
  // not known. The levels and the rhythm learnt so far are kept: the same person on the same
  // leads, so that beats are found at once rather than after 2 s of learning again.
  void Restart();

  std::uint64_t SamplesTaken() const { return taken_; }

 private:
  struct Candidate {
    double height;        // of the integrated signal's peak
    double band;          // the band-passed signal's largest deviation under that peak
    std::int32_t slope;   // its steepest slope, for telling a T wave
    std::uint64_t index;  // the R peak in the raw samples
    bool railed;          // beside a stretch pinned at 0 or 255
  };

  // 0.3 s: the R peak is looked for no further back than this from the sample that reports it.
  static constexpr std::size_t kLongestDelay = 3 * kSampleRate / 10;
  static_assert(kLongestDelay - QrsRPeak::kReach <= QrsRPeak::kOldestEstimate);

  // 360 ms: a beat this soon after the last one may be its T wave.
  static constexpr std::uint64_t kTWaveWindow = 90;
  // 3 s: a longer interval is a gap in the detection, not a beat interval.
  static constexpr std::uint64_t kLongestInterval = 3 * kSampleRate;
  // The smallest integrated peak that may be a beat: an R wave 7 of the chip's steps tall
  // integrates to about this, one step of noise on a flat line to at most 2e9.
  static constexpr double kSmallestBeat = 1e10;

  void Learn(const QrsFeatures& features, std::uint64_t index);
  Candidate Measure(const QrsPeak& peak, std::uint64_t now) const;
  std::optional<QrsBeat> Classify(const Candidate& candidate);
  std::optional<QrsBeat> SearchBackIfDue(std::uint64_t now);
  QrsBeat Accept(const Candidate& candidate, bool searchedBack);
  void Remember(const Candidate& candidate);
  void Forget(std::uint64_t until);

  QrsFilters filters_;
  QrsPeakFinder peaks_;
  QrsRawHistory raw_;
  QrsHistory<std::int32_t, 64> band_;
  QrsHistory<std::int32_t, 64> slope_;
  std::optional<QrsPeak> pendingPeak_;
  std::uint64_t taken_ = 0;

  bool learned_ = false;
  double learntHeight_ = 0;
  double learntHeightSum_ = 0;
  double learntBand_ = 0;
  double learntBandSum_ = 0;

  QrsLevels heights_;
  QrsLevels bands_;
  QrsRhythm rhythm_;
  std::optional<std::uint64_t> lastBeat_;
  // The last beat's steepest slope; while learning, the steepest seen. Halved, like the
  // levels, by a search that finds nothing.
  std::int32_t lastSlope_ = 0;
  std::uint64_t searchFrom_ = 0;
  // Peaks since the last beat that the thresholds took for noise, the highest ones kept.
  std::array<Candidate, 8> candidates_{};
  std::size_t candidateCount_ = 0;
};

}  // namespace tamrin::analysis
