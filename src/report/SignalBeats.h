#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/Beat.h"
#include "report/EdfFile.h"

namespace tamrin::report {

// Where the R peaks of the raw signal came from.
enum class SignalBeatSource : std::uint8_t {
  kNone,       // neither beats.txt nor signal.edf gave any
  kBeatsText,  // what the console found while it recorded
  kSignalEdf,  // found now in the ECG of signal.edf
};

// The beats the console finds in the raw signal, beside the chip's own IHR lines.
struct SignalBeats {
  SignalBeatSource source = SignalBeatSource::kNone;
  std::vector<double> rPeakSeconds;  // from signal.edf's start
  // Each R peak after the first with its interval from the one before: a gap in the beats
  // gives an interval that the cleaning leaves out.
  std::vector<analysis::Beat> beats;
  std::string whyNone;  // when there are no intervals: "no beats were found in signal.edf"
};

// The intervals between consecutive R peaks, each at the time of the peak that ends it.
std::vector<analysis::Beat> IntervalsBetween(std::span<const double> rPeakSeconds);

// The R peaks that analysis::QrsDetector finds in the ECG of signal.edf, at 250 samples a
// second (none at another rate). The stretches annotated "No signal", the recorder's fill of
// a gap with the last sample, are passed over: the detector restarts after each, as after the
// chip's INIT, so that no beat is looked for across a gap.
// The file is read a record at a time: the samples are never all held.
Result<std::vector<double>> FindRPeaks(const FileBytes& file, const EdfContents& edf);

}  // namespace tamrin::report
