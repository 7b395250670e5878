#include "analysis/QrsDetector.h"

#include <algorithm>
#include <cstdlib>

namespace tamrin::analysis {

std::optional<QrsBeat> QrsDetector::Take(std::uint8_t sample) {
  const std::uint64_t now = taken_++;
  const std::int32_t centred = std::int32_t{sample} - 128;
  if (now == 0) {
    filters_.Prime(centred);
    raw_.Fill(sample);
    band_.Fill(0);
    slope_.Fill(0);
  }
  raw_.Push(sample);
  const QrsFeatures features = filters_.Take(centred);
  band_.Push(features.bandPassed);
  slope_.Push(features.slope);
  const std::optional<QrsPeak> peak = peaks_.Take(features.integrated, now);
  if (!learned_) {
    Learn(features, now);
    return std::nullopt;
  }
  if (peak) pendingPeak_ = peak;
  // A missed beat comes first; a peak found in the same sample waits for the next one.
  if (std::optional<QrsBeat> beat = SearchBackIfDue(now)) return beat;
  if (!pendingPeak_) return std::nullopt;
  const Candidate candidate = Measure(*pendingPeak_, now);
  pendingPeak_.reset();
  return Classify(candidate);
}

void QrsDetector::Restart() {
  // The filters and histories are primed again by the next sample.
  peaks_.Restart();
  pendingPeak_.reset();
  taken_ = 0;
  if (!learned_) {
    learntHeight_ = learntHeightSum_ = learntBand_ = learntBandSum_ = 0;
    lastSlope_ = 0;
  }
  lastBeat_.reset();
  searchFrom_ = 0;
  candidateCount_ = 0;
}

// Pan and Tompkins' first thresholds: a third of the highest peak in the first 2 s for the
// beats, half the mean for the noise.
void QrsDetector::Learn(const QrsFeatures& features, std::uint64_t index) {
  const auto height = static_cast<double>(features.integrated);
  const auto band = static_cast<double>(std::abs(features.bandPassed));
  lastSlope_ = std::max(lastSlope_, std::abs(features.slope));
  learntHeight_ = std::max(learntHeight_, height);
  learntHeightSum_ += height;
  learntBand_ = std::max(learntBand_, band);
  learntBandSum_ += band;
  if (index + 1 < kLearningSamples) return;
  constexpr auto kCount = static_cast<double>(kLearningSamples);
  heights_.Learn(learntHeight_ / 3, learntHeightSum_ / kCount / 2);
  bands_.Learn(learntBand_ / 3, learntBandSum_ / kCount / 2);
  learned_ = true;
  searchFrom_ = index;
}

QrsDetector::Candidate QrsDetector::Measure(const QrsPeak& peak, std::uint64_t now) const {
  // The integrated peak at `age` sums the slope from `age` to `age` + 36; that slope comes from
  // the band 2 samples earlier.
  const std::size_t age = static_cast<std::size_t>(now - peak.index);
  std::int32_t slope = 0;
  for (std::size_t a = age; a < age + QrsFilters::kIntegrationWindow; ++a)
    slope = std::max(slope, std::abs(slope_.Back(a)));
  constexpr std::size_t kSlopeLag = QrsFilters::kSlopeDelay - QrsFilters::kBandPassDelay;
  std::int32_t band = 0;
  std::size_t bandAge = age + kSlopeLag;
  for (std::size_t a = age + kSlopeLag; a < age + kSlopeLag + QrsFilters::kIntegrationWindow; ++a) {
    if (std::abs(band_.Back(a)) > band) {
      band = std::abs(band_.Back(a));
      bandAge = a;
    }
  }
  const std::size_t estimate =
      std::clamp<std::size_t>(bandAge + QrsFilters::kBandPassDelay, QrsRPeak::kYoungestEstimate,
                              kLongestDelay - QrsRPeak::kReach);
  const std::size_t rAge = QrsRPeak::Locate(raw_, estimate);
  return {static_cast<double>(peak.height), static_cast<double>(band), slope, now - rAge,
          QrsRPeak::BesideARail(raw_, rAge)};
}

std::optional<QrsBeat> QrsDetector::Classify(const Candidate& candidate) {
  if (lastBeat_ && candidate.index <= *lastBeat_ + QrsPeakFinder::kRefractory) return std::nullopt;
  // Neither signal nor noise: a rail's step would lift the noise level for many beats.
  if (candidate.railed) return std::nullopt;
  const bool irregular = rhythm_.Irregular();
  // Without a beat before it, a beat must still be as steep as half the steepest slope
  // learnt: the first beat after learning is otherwise often a tall T wave.
  const bool tWave = (!lastBeat_ || candidate.index - *lastBeat_ < kTWaveWindow) &&
                     2 * candidate.slope < lastSlope_;
  const bool large = candidate.height >= kSmallestBeat;
  if (!tWave && large && candidate.height >= heights_.Threshold(irregular) &&
      candidate.band >= bands_.Threshold(irregular)) {
    heights_.TakeSignal(candidate.height);
    bands_.TakeSignal(candidate.band);
    return Accept(candidate, false);
  }
  heights_.TakeNoise(candidate.height);
  bands_.TakeNoise(candidate.band);
  if (!tWave && large) Remember(candidate);
  return std::nullopt;
}

std::optional<QrsBeat> QrsDetector::SearchBackIfDue(std::uint64_t now) {
  if (now - searchFrom_ <= rhythm_.MissedBeatLimit()) return std::nullopt;
  const bool irregular = rhythm_.Irregular();
  const Candidate* best = nullptr;
  for (std::size_t i = 0; i < candidateCount_; ++i) {
    const Candidate& candidate = candidates_[i];
    if (candidate.height >= heights_.SearchThreshold(irregular) &&
        candidate.band >= bands_.SearchThreshold(irregular) &&
        (best == nullptr || candidate.height > best->height)) {
      best = &candidate;
    }
  }
  if (best == nullptr) {
    heights_.Lower();
    bands_.Lower();
    lastSlope_ /= 2;
    searchFrom_ = now;
    return std::nullopt;
  }
  const Candidate found = *best;
  heights_.TakeSearchedSignal(found.height);
  bands_.TakeSearchedSignal(found.band);
  return Accept(found, true);
}

QrsBeat QrsDetector::Accept(const Candidate& candidate, bool searchedBack) {
  if (lastBeat_ && candidate.index - *lastBeat_ <= kLongestInterval)
    rhythm_.Take(static_cast<std::uint32_t>(candidate.index - *lastBeat_));
  lastBeat_ = candidate.index;
  lastSlope_ = candidate.slope;
  searchFrom_ = candidate.index;
  Forget(candidate.index + QrsPeakFinder::kRefractory);
  return {candidate.index, searchedBack};
}

void QrsDetector::Remember(const Candidate& candidate) {
  if (candidateCount_ < candidates_.size()) {
    candidates_[candidateCount_++] = candidate;
    return;
  }
  Candidate& lowest =
      *std::min_element(candidates_.begin(), candidates_.end(),
                        [](const Candidate& a, const Candidate& b) { return a.height < b.height; });
  if (candidate.height > lowest.height) lowest = candidate;
}

void QrsDetector::Forget(std::uint64_t until) {
  const auto kept = std::remove_if(candidates_.begin(), candidates_.begin() + candidateCount_,
                                   [until](const Candidate& c) { return c.index <= until; });
  candidateCount_ = static_cast<std::size_t>(kept - candidates_.begin());
}

}  // namespace tamrin::analysis
