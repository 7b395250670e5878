#include "analysis/CorrectedSession.h"

#include <algorithm>

namespace tamrin::analysis {

namespace {

void Count(ArtifactKind kind, ArtifactCounts& counts) {
  switch (kind) {
    case ArtifactKind::Ectopic:
      ++counts.ectopic;
      break;
    case ArtifactKind::Missed:
      ++counts.missed;
      break;
    case ArtifactKind::Extra:
      ++counts.extra;
      break;
    case ArtifactKind::Long:
    case ArtifactKind::Short:
      ++counts.longShort;
      break;
    case ArtifactKind::Normal:
    case ArtifactKind::PassedOver:
      break;
  }
}

// The share of the corrected series' beats [firstBeat, endBeat).
CorrectionShare ShareOf(std::span<const BeatCorrection> corrections, std::size_t firstBeat,
                        std::size_t endBeat) {
  CorrectionShare share;
  share.beats = static_cast<int>(endBeat - std::min(firstBeat, endBeat));
  for (const BeatCorrection& correction : corrections) {
    if (correction.index < firstBeat || correction.index >= endBeat) continue;
    ++share.corrected;
    Count(correction.kind, share.counts);
  }
  return share;
}

}  // namespace

CorrectedSession AnalyseCorrected(std::span<const Beat> beats) {
  CorrectedSession session{CorrectArtifacts(beats), {}, {}, {}};
  const std::vector<Beat>& corrected = session.correction.beats;
  session.analysis = AnalyseSession(corrected);
  const std::span<const BeatCorrection> corrections = session.correction.corrections;
  session.session = ShareOf(corrections, 0, corrected.size());
  session.session.counts.gaps = session.correction.counts.gaps;
  for (const SegmentMeasures& segment : session.analysis.segments)
    session.segments.push_back(ShareOf(corrections, segment.span.firstBeat, segment.span.endBeat));
  return session;
}

}  // namespace tamrin::analysis
