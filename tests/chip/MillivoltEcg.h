#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamrin::chip::test {

// A recorded ECG's stand-in, in millivolts at any sampling rate, for the ECG files the chip
// plays (EDF+, EDF, text) with its beats known: sinus rhythm whose intervals follow
// breathing, one premature ventricular beat (wide, no P wave, inverted T) with its
// compensatory pause, baseline wander and a little noise. (../detector's SyntheticEcg is
// another: planned beats as the chip's own samples.)
struct MillivoltEcg {
  double rate;  // samples a second
  std::vector<double> millivolts;
  std::vector<double> beats;  // R peak times, seconds
  std::size_t ectopic;        // which of the beats is the premature one
};

MillivoltEcg MakeMillivoltEcg(double rate, double seconds, std::uint32_t seed = 7);

struct EdfSignalSpec {
  std::string label;
  std::string unit;  // "mV" or "uV"
  double perMillivolt;
  double range;  // the physical range is -range..range in that unit
};

// Writes an EDF+ file with EDFlib: the ECG as each spec says, one-second records. The file is
// cut to whole seconds. false when EDFlib refuses.
bool WriteEdf(const std::string& path, const MillivoltEcg& ecg,
              const std::vector<EdfSignalSpec>& signals);

// Writes a plain EDF file (EDFlib writes only EDF+) of the one signal by hand, field by field:
// one-second records of 16-bit samples. false when it cannot be written.
bool WritePlainEdf(const std::string& path, const MillivoltEcg& ecg, const EdfSignalSpec& signal);

// One sample a line, after a header line: the ECG in the units of an ADC of 2000 per mV.
std::string AsText(const MillivoltEcg& ecg);

}  // namespace tamrin::chip::test
