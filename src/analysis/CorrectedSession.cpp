#include "analysis/CorrectedSession.h"

#include <algorithm>

namespace tamrin::analysis {

namespace {

double CorrectedPercent(std::span<const BeatCorrection> corrections, std::size_t firstBeat,
                        std::size_t endBeat) {
  if (endBeat <= firstBeat) return 0;
  const auto inside =
      std::count_if(corrections.begin(), corrections.end(), [&](const BeatCorrection& correction) {
        return correction.index >= firstBeat && correction.index < endBeat;
      });
  return 100.0 * static_cast<double>(inside) / static_cast<double>(endBeat - firstBeat);
}

}  // namespace

CorrectedSession AnalyseCorrected(std::span<const Beat> beats) {
  CorrectedSession session{CorrectArtifacts(beats), {}, 0, {}};
  const std::vector<Beat>& corrected = session.correction.beats;
  session.analysis = AnalyseSession(corrected);
  const std::span<const BeatCorrection> corrections = session.correction.corrections;
  session.correctedPercent = CorrectedPercent(corrections, 0, corrected.size());
  for (const SegmentMeasures& segment : session.analysis.segments)
    session.segmentCorrectedPercent.push_back(
        CorrectedPercent(corrections, segment.span.firstBeat, segment.span.endBeat));
  return session;
}

}  // namespace tamrin::analysis
