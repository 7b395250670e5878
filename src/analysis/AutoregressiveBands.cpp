/*
 * Reads band powers and peak frequencies straight from an autoregressive model's density function
 * instead of from a sampled grid. The frequencies of the model's poles steer both jobs: they cut
 * the integration range into pieces, and they join the candidates of the peak search, so that a
 * narrow line is met even where an even scan would step over it. ComputeBandPowers finds the poles
 * once, uses them for each band and hands the raw figures to DescribeBands, which derives the
 * ratio, logs and percentages.
 */
#include "analysis/AutoregressiveBands.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/Quadrature.h"

namespace tamrin::analysis {

namespace {

// Strictly inside: both callers add the band's edges themselves, so a pole on an edge would only
// repeat a point. The ascending order of the poles is kept.
std::vector<double> PolesInBand(const std::vector<double>& poles, Band band) {
  std::vector<double> inside;
  for (const double frequencyHz : poles)
    if (frequencyHz > band.lowHz && frequencyHz < band.highHz) inside.push_back(frequencyHz);
  return inside;
}

struct Point {
  double frequencyHz = 0;
  double density = 0;
};

// The largest of a function unimodal on [low, high], to a step far below any line's width.
template <typename Density>
Point GoldenSection(const Density& density, double low, double high) {
  // About 0.618, whose square is one minus itself, so an inner point of the old interval is also
  // one of the shortened interval. On [0, 1] the points are 0.382 and 0.618; dropping the right
  // end leaves [0, 0.618], where 0.382 is the new d and only c = 0.236 needs evaluating.
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double a = low, b = high;
  double c = b - ratio * (b - a), d = a + ratio * (b - a);
  double fc = density(c), fd = density(d);
  for (int step = 0; step < 200 && b - a > 1e-13 * std::max(1.0, std::abs(b)); ++step) {
    if (fc >= fd) {
      // d must take over c and its value before c is moved.
      b = d, d = c, fd = fc;
      c = b - ratio * (b - a), fc = density(c);
    } else {
      a = c, c = d, fc = fd;
      d = a + ratio * (b - a), fd = density(d);
    }
  }
  return fc >= fd ? Point{c, fc} : Point{d, fd};
}

Point Largest(Point a, Point b) {
  return b.density > a.density ? b : a;
}

double PeakHz(const AutoregressiveModel& model, double sampleRateHz, Band band,
              const std::vector<double>& poles) {
  const auto density = [&](double frequencyHz) {
    return AutoregressiveDensityAt(model, sampleRateHz, frequencyHz);
  };
  const double step = (band.highHz - band.lowHz) / static_cast<double>(kPeakScanPoints - 1);
  std::vector<Point> scan(kPeakScanPoints);
  for (std::size_t k = 0; k < scan.size(); ++k) {
    // The last point is the edge itself, since the summed steps could round to just beside it.
    const double frequencyHz =
        k + 1 == scan.size() ? band.highHz : band.lowHz + step * static_cast<double>(k);
    scan[k] = {frequencyHz, density(frequencyHz)};
  }
  std::vector<double> candidates = PolesInBand(poles, band);
  for (std::size_t k = 0; k < scan.size(); ++k) {
    // With >= each point of a flat stretch is a candidate, so a plateau is not missed.
    const bool aboveLeft = k == 0 || scan[k].density >= scan[k - 1].density;
    const bool aboveRight = k + 1 == scan.size() || scan[k].density >= scan[k + 1].density;
    if (aboveLeft && aboveRight) candidates.push_back(scan[k].frequencyHz);
  }
  // The ends count as they are: a band's largest is often at its edge (VLF's at its low end).
  Point best = Largest(scan.front(), scan.back());
  for (const double candidate : candidates) {
    // The candidate's own value is compared before the refinement, which may settle on a lower top
    // if its bracket holds more than one.
    best = Largest(best, {candidate, density(candidate)});
    const double low = std::max(band.lowHz, candidate - step);
    const double high = std::min(band.highHz, candidate + step);
    best = Largest(best, GoldenSection(density, low, high));
  }
  return best.frequencyHz;
}

double BandPowerOf(const AutoregressiveModel& model, double sampleRateHz, Band band,
                   const std::vector<double>& poles) {
  // The integration points run in ascending order, with each pole in the band at the end of a
  // piece, where a sharp line is not hidden between samples.
  std::vector<double> points{band.lowHz};
  for (const double frequencyHz : PolesInBand(poles, band))
    points.push_back(frequencyHz);
  points.push_back(band.highHz);
  const auto density = [&](double frequencyHz) {
    return AutoregressiveDensityAt(model, sampleRateHz, frequencyHz);
  };
  return IntegrateAdaptive(density, points, kBandPowerTolerance, kMostBandPieces).value;
}

}  // namespace

double AutoregressiveBandPower(const AutoregressiveModel& model, double sampleRateHz, Band band) {
  return BandPowerOf(model, sampleRateHz, band, PoleFrequenciesHz(model, sampleRateHz));
}

double AutoregressivePeakHz(const AutoregressiveModel& model, double sampleRateHz, Band band) {
  return PeakHz(model, sampleRateHz, band, PoleFrequenciesHz(model, sampleRateHz));
}

BandPowers ComputeBandPowers(const AutoregressiveModel& model, double sampleRateHz) {
  if (model.coefficients.empty()) return {};
  const std::vector<double> poles = PoleFrequenciesHz(model, sampleRateHz);
  BandEstimates estimates;
  estimates.veryLowMs2 = BandPowerOf(model, sampleRateHz, kVeryLowBand, poles);
  estimates.lowMs2 = BandPowerOf(model, sampleRateHz, kLowBand, poles);
  estimates.highMs2 = BandPowerOf(model, sampleRateHz, kHighBand, poles);
  estimates.totalMs2 = estimates.veryLowMs2 + estimates.lowMs2 + estimates.highMs2;
  estimates.veryLowPeakHz = PeakHz(model, sampleRateHz, kVeryLowBand, poles);
  estimates.lowPeakHz = PeakHz(model, sampleRateHz, kLowBand, poles);
  estimates.highPeakHz = PeakHz(model, sampleRateHz, kHighBand, poles);
  return DescribeBands(estimates);
}

}  // namespace tamrin::analysis
