#include "analysis/BandPower.h"

#include <cmath>
#include <cstddef>

namespace tamrin::analysis {

double BandPower(const Spectrum& spectrum, Band band) {
  double sum = 0;
  for (std::size_t k = 0; k < spectrum.density.size(); ++k) {
    const double frequencyHz = spectrum.FrequencyHz(k);
    if (frequencyHz >= band.lowHz && frequencyHz < band.highHz) sum += spectrum.density[k];
  }
  return sum * spectrum.BinWidthHz();
}

double PeakFrequencyHz(const Spectrum& spectrum, Band band) {
  double peakHz = 0, largest = 0;
  bool found = false;
  for (std::size_t k = 0; k < spectrum.density.size(); ++k) {
    const double frequencyHz = spectrum.FrequencyHz(k);
    if (frequencyHz < band.lowHz || frequencyHz >= band.highHz) continue;
    if (!found || spectrum.density[k] > largest) {
      found = true;
      largest = spectrum.density[k];
      peakHz = frequencyHz;
    }
  }
  return peakHz;
}

namespace {

std::optional<double> Peak(double peakHz, double powerMs2) {
  if (powerMs2 <= kNegligiblePowerMs2) return std::nullopt;
  return peakHz;
}

std::optional<double> Log(double powerMs2) {
  if (powerMs2 <= kNegligiblePowerMs2) return std::nullopt;
  return std::log(powerMs2);
}

std::optional<double> Percent(double partMs2, double wholeMs2) {
  if (wholeMs2 <= kNegligiblePowerMs2) return std::nullopt;
  return 100 * partMs2 / wholeMs2;
}

}  // namespace

BandPowers DescribeBands(const BandEstimates& estimates) {
  BandPowers powers;
  powers.totalMs2 = estimates.totalMs2;
  powers.veryLowMs2 = estimates.veryLowMs2;
  powers.lowMs2 = estimates.lowMs2;
  powers.highMs2 = estimates.highMs2;
  if (powers.highMs2 > kNegligiblePowerMs2) powers.lowToHighRatio = powers.lowMs2 / powers.highMs2;
  powers.veryLowPeakHz = Peak(estimates.veryLowPeakHz, powers.veryLowMs2);
  powers.lowPeakHz = Peak(estimates.lowPeakHz, powers.lowMs2);
  powers.highPeakHz = Peak(estimates.highPeakHz, powers.highMs2);
  powers.veryLowLog = Log(powers.veryLowMs2);
  powers.lowLog = Log(powers.lowMs2);
  powers.highLog = Log(powers.highMs2);
  powers.veryLowPercent = Percent(powers.veryLowMs2, powers.totalMs2);
  powers.lowPercent = Percent(powers.lowMs2, powers.totalMs2);
  powers.highPercent = Percent(powers.highMs2, powers.totalMs2);
  // LF and HF against what is left of the total without VLF, so that the slow drift a
  // session holds does not weigh on their balance.
  const double withoutVeryLowMs2 = powers.totalMs2 - powers.veryLowMs2;
  powers.lowNu = Percent(powers.lowMs2, withoutVeryLowMs2);
  powers.highNu = Percent(powers.highMs2, withoutVeryLowMs2);
  return powers;
}

BandPowers ComputeBandPowers(const Spectrum& spectrum) {
  return DescribeBands({BandPower(spectrum, kVeryLowBand), BandPower(spectrum, kLowBand),
                        BandPower(spectrum, kHighBand), BandPower(spectrum, kTotalBand),
                        PeakFrequencyHz(spectrum, kVeryLowBand),
                        PeakFrequencyHz(spectrum, kLowBand), PeakFrequencyHz(spectrum, kHighBand)});
}

}  // namespace tamrin::analysis
