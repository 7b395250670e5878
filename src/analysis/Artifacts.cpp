#include "analysis/Artifacts.h"

#include <algorithm>
#include <cmath>

#include "analysis/RrCleaning.h"

namespace tamrin::analysis {

namespace {

// The window of width beats around beat i, moved inside the series at its ends.
std::span<const double> WindowAround(std::span<const double> values, std::size_t i,
                                     std::size_t width) {
  const std::size_t count = values.size();
  if (count <= width) return values;
  const std::size_t half = width / 2;
  const std::size_t first = i < half ? 0 : std::min(i - half, count - width);
  return values.subspan(first, width);
}

// As NumPy's percentile has it by default: linear between the two nearest order
// statistics.
double Quantile(std::span<const double> sorted, double fraction) {
  const double place = fraction * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(std::floor(place));
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (place - static_cast<double>(below)) * (sorted[above] - sorted[below]);
}

// Calls use(i, sorted) for each beat i with the values of WindowAround(values, i, width) in
// order. The window moves by at most one beat a step, so the sorted copy is kept by one
// removal and one insertion instead of a sort per beat.
template <typename Use>
void ForEachSortedWindow(std::span<const double> values, std::size_t width, Use use) {
  const double* first = nullptr;
  std::vector<double> sorted;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::span<const double> window = WindowAround(values, i, width);
    const auto leaving =
        first == nullptr ? sorted.end() : std::lower_bound(sorted.begin(), sorted.end(), *first);
    if (first != nullptr && window.data() == first) {
      // The same window, near an end of the series.
    } else if (leaving != sorted.end() && *leaving == *first) {
      // One beat left at the front and one came at the back.
      sorted.erase(leaving);
      const double arriving = window.back();
      sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), arriving), arriving);
    } else {
      // The first window, or a value that orders with nothing (not a number): sorted anew.
      sorted.assign(window.begin(), window.end());
      std::sort(sorted.begin(), sorted.end());
    }
    first = window.data();
    use(i, std::span<const double>(sorted));
  }
}

// alpha times the quartile deviation of the magnitudes in the 91 beats around each beat.
std::vector<double> Thresholds(std::span<const double> magnitudes) {
  std::vector<double> thresholds(magnitudes.size());
  ForEachSortedWindow(
      magnitudes, kQuartileWindowBeats, [&](std::size_t i, std::span<const double> sorted) {
        const double deviation = (Quantile(sorted, 0.75) - Quantile(sorted, 0.25)) / 2;
        thresholds[i] = std::max(kLeastThresholdMs, kThresholdAlpha * deviation);
      });
  return thresholds;
}

std::vector<double> Medians(std::span<const double> rr) {
  std::vector<double> medians(rr.size());
  ForEachSortedWindow(rr, kMedianWindowBeats, [&](std::size_t i, std::span<const double> sorted) {
    medians[i] = Quantile(sorted, 0.5);
  });
  return medians;
}

// What the decision reads of one series of beats with good times.
struct Subspaces {
  std::vector<double> rr, medians, thresholds2;
  std::vector<double> dRR;  // normalised by Th1
  std::vector<double> mRR;  // normalised by Th2

  double D(std::ptrdiff_t i) const {
    return i < 0 || i >= std::ssize(dRR) ? 0 : dRR[static_cast<std::size_t>(i)];
  }
  double S12(std::ptrdiff_t i) const {
    return D(i) > 0 ? std::max(D(i - 1), D(i + 1)) : std::min(D(i - 1), D(i + 1));
  }
  double S22(std::ptrdiff_t i) const {
    return D(i) < 0 ? std::max(D(i + 1), D(i + 2)) : std::min(D(i + 1), D(i + 2));
  }
};

Subspaces MakeSubspaces(std::vector<double> rr) {
  Subspaces s;
  const std::size_t count = rr.size();
  std::vector<double> differences(count, 0), magnitudes(count);
  for (std::size_t i = 1; i < count; ++i)
    differences[i] = rr[i] - rr[i - 1];
  std::transform(differences.begin(), differences.end(), magnitudes.begin(),
                 [](double d) { return std::abs(d); });
  const std::vector<double> thresholds1 = Thresholds(magnitudes);
  s.medians = Medians(rr);
  std::vector<double> fromMedian(count);
  for (std::size_t i = 0; i < count; ++i) {
    const double m = rr[i] - s.medians[i];
    fromMedian[i] = m < 0 ? 2 * m : m;  // short beats weigh double: they are the rarer
    magnitudes[i] = std::abs(fromMedian[i]);
  }
  s.thresholds2 = Thresholds(magnitudes);
  s.dRR.resize(count);
  s.mRR.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    s.dRR[i] = differences[i] / thresholds1[i];
    s.mRR[i] = fromMedian[i] / s.thresholds2[i];
  }
  s.rr = std::move(rr);
  return s;
}

bool IsEctopic(double s11, double s12) {
  return (s11 > 1 && s12 < -kEctopicC1 * s11 - kEctopicC2) ||
         (s11 < -1 && s12 > -kEctopicC1 * s11 + kEctopicC2);
}

// The kinds of beat i and, for an extra beat, of the rest of its interval; the kinds
// before i are settled.
void Classify(const Subspaces& s, std::size_t i, std::vector<ArtifactKind>& kinds) {
  const auto at = static_cast<std::ptrdiff_t>(i);
  const double s11 = s.D(at);
  const double m = s.mRR[i];
  if (IsEctopic(s11, s.S12(at))) {
    kinds[i] = ArtifactKind::Ectopic;
    if (i > 0 && (kinds[i - 1] == ArtifactKind::Long || kinds[i - 1] == ArtifactKind::Short))
      kinds[i - 1] = ArtifactKind::Ectopic;
    return;
  }
  if (std::abs(s11) <= 1 && std::abs(m) <= kLongShortMedianLimit) return;
  const double s22 = s.S22(at);
  const double median = s.medians[i], threshold = s.thresholds2[i];
  if ((s11 > 1 && s22 < -1) || m > kLongShortMedianLimit) {
    const bool missed = std::abs(s.rr[i] / 2 - median) < threshold;
    kinds[i] = missed ? ArtifactKind::Missed : ArtifactKind::Long;
  } else if ((s11 < -1 && s22 > 1) || m < -kLongShortMedianLimit) {
    const bool extra = i + 1 < s.rr.size() && std::abs(s.rr[i] + s.rr[i + 1] - median) < threshold;
    kinds[i] = extra ? ArtifactKind::Extra : ArtifactKind::Short;
    if (extra) kinds[i + 1] = ArtifactKind::Extra;
  }
}

}  // namespace

std::vector<BeatArtifact> DetectArtifacts(std::span<const Beat> beats) {
  const std::vector<BeatVerdict> verdicts = CleanRr(beats);
  std::vector<std::size_t> timed;
  std::vector<double> rr;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] == BeatVerdict::TimeOutOfOrder || !std::isfinite(beats[i].rrMs)) continue;
    timed.push_back(i);
    rr.push_back(beats[i].rrMs);
  }
  const Subspaces subspaces = MakeSubspaces(std::move(rr));
  std::vector<ArtifactKind> kinds(timed.size(), ArtifactKind::Normal);
  for (std::size_t i = 0; i < timed.size(); ++i)
    if (kinds[i] == ArtifactKind::Normal) Classify(subspaces, i, kinds);

  std::vector<BeatArtifact> artifacts(beats.size(), {ArtifactKind::PassedOver, 0});
  for (std::size_t i = 0; i < timed.size(); ++i)
    artifacts[timed[i]] = {kinds[i], subspaces.medians[i]};
  return artifacts;
}

}  // namespace tamrin::analysis
