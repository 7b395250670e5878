#include "analysis/BandPower.h"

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

BandPowers ComputeBandPowers(const Spectrum& spectrum) {
  BandPowers powers;
  powers.totalMs2 = BandPower(spectrum, kTotalBand);
  powers.veryLowMs2 = BandPower(spectrum, kVeryLowBand);
  powers.lowMs2 = BandPower(spectrum, kLowBand);
  powers.highMs2 = BandPower(spectrum, kHighBand);
  if (powers.highMs2 > kNegligiblePowerMs2) powers.lowToHighRatio = powers.lowMs2 / powers.highMs2;
  return powers;
}

}  // namespace tamrin::analysis
