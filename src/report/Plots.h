#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/ArtifactCorrection.h"
#include "analysis/Beat.h"
#include "analysis/RrCleaning.h"
#include "analysis/Welch.h"
#include "report/Recording.h"

namespace tamrin::report {

// The drawings of the report, each one <svg> element that holds all it shows.

// The chip's numeric lines over the session, one strip each (IHR and HR together), with the
// commands sent as thin vertical marks.
std::string TrendsSvg(const Recording& recording);
// The beats the artifact correction made or changed, to be marked where the corrected
// series has them.
struct CorrectedBeats {
  std::span<const analysis::Beat> beats;  // the corrected series
  std::span<const analysis::BeatCorrection> corrections;
};

// The RR intervals over time: the kept ones as a line, the left-out ones marked, and each
// corrected beat ringed at its corrected interval.
std::string TachogramSvg(std::span<const analysis::Beat> beats,
                         std::span<const analysis::BeatVerdict> verdicts, double lengthSeconds,
                         const CorrectedBeats& corrected = {});
// One series of a tachogram: its beats, their verdicts, and how it is drawn.
struct TachogramSeries {
  std::span<const analysis::Beat> beats;
  std::span<const analysis::BeatVerdict> verdicts;
  std::string_view colour;  // of its line
  double lineWidth = 1;
  std::string_view legend;  // empty: none
  // A left-out interval's mark, an SVG path from its top left corner, 6 units wide.
  std::string_view leftOutMark;
};

inline constexpr std::string_view kCrossMark = "l6,6m0,-6l-6,6";
inline constexpr std::string_view kPlusMark = "m3,0v6m-3,-3h6";

// Two series of RR intervals over time in one drawing, each with its left-out ones marked.
std::string OverlaidTachogramSvg(const TachogramSeries& first, const TachogramSeries& second,
                                 double lengthSeconds);
// The Poincaré plot's ellipse: centred on the mean interval, its semi-axes SD2 along the
// line of identity and SD1 across it.
struct PoincareEllipse {
  double meanRrMs = 0;
  double sd1Ms = 0;
  double sd2Ms = 0;
};

// Each kept interval against the next one kept after it, with the ellipse when given.
std::string PoincareSvg(std::span<const analysis::Beat> beats,
                        std::span<const analysis::BeatVerdict> verdicts,
                        const std::optional<PoincareEllipse>& ellipse = std::nullopt);
// A series' two spectra of one stretch, as drawn.
struct DrawnSpectra {
  analysis::Spectrum welch;
  analysis::Spectrum autoregressive;  // Burg's
};

// The densities of the RR intervals with the VLF, LF and HF bands shaded: Welch's, and
// Burg's beside it.
std::string SpectrumSvg(const DrawnSpectra& spectra);

}  // namespace tamrin::report
