#pragma once

#include <span>
#include <string>

#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"
#include "analysis/Welch.h"
#include "report/Recording.h"

namespace tamrin::report {

// The drawings of the report, each one <svg> element that holds all it shows.

// The chip's numeric lines over the session, one strip each (IHR and HR together), with the
// commands sent as thin vertical marks.
std::string TrendsSvg(const Recording& recording);
// The RR intervals over time: the kept ones as a line, the left-out ones marked.
std::string TachogramSvg(std::span<const analysis::Beat> beats,
                         std::span<const analysis::BeatVerdict> verdicts, double lengthSeconds);
// Each kept interval against the next one kept after it.
std::string PoincareSvg(std::span<const analysis::Beat> beats,
                        std::span<const analysis::BeatVerdict> verdicts);
// The density of the RR intervals with the VLF, LF and HF bands shaded.
std::string SpectrumSvg(const analysis::Spectrum& spectrum);

}  // namespace tamrin::report
