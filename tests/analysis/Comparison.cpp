#include "Comparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace tamrin::analysis::test {

namespace {

void ExpectNear(std::optional<double> ours, const QJsonValue& theirs, const std::string& what,
                double relativeTolerance = kRelativeTolerance) {
  if (theirs.isNull()) {
    EXPECT_FALSE(ours.has_value()) << what << ": ours " << ours.value_or(0) << ", SciPy none";
    return;
  }
  ASSERT_TRUE(theirs.isDouble()) << what;
  ASSERT_TRUE(ours.has_value()) << what << ": ours none, SciPy " << theirs.toDouble();
  const double expected = theirs.toDouble();
  EXPECT_LE(std::abs(*ours - expected), relativeTolerance * std::abs(expected) + kAbsoluteTolerance)
      << what << ": ours " << *ours << ", SciPy " << expected;
}

void ExpectSameCount(std::optional<int> ours, const QJsonValue& theirs, const std::string& what) {
  if (theirs.isNull()) {
    EXPECT_FALSE(ours.has_value()) << what << ": ours " << ours.value_or(0) << ", SciPy none";
    return;
  }
  EXPECT_EQ(ours, std::optional(theirs.toInt(-1))) << what;
}

void ExpectSameCounts(const CleaningCounts& ours, const QJsonObject& theirs,
                      const std::string& where) {
  EXPECT_EQ(ours.kept, theirs["kept"].toInt()) << where;
  EXPECT_EQ(ours.timeOutOfOrder, theirs["time"].toInt()) << where;
  EXPECT_EQ(ours.outOfRange, theirs["range"].toInt()) << where;
  EXPECT_EQ(ours.jumps, theirs["jump"].toInt()) << where;
}

void ExpectSameTimeDomain(const TimeDomain& ours, const QJsonObject& theirs,
                          const std::string& where) {
  EXPECT_EQ(ours.beats, theirs["beats"].toInt()) << where;
  ExpectNear(ours.meanRrMs, theirs["mean_rr_ms"], where + " mean RR");
  ExpectNear(ours.sdnnMs, theirs["sdnn_ms"], where + " SDNN");
  ExpectNear(ours.rmssdMs, theirs["rmssd_ms"], where + " RMSSD");
  ExpectNear(ours.pnn50Percent, theirs["pnn50_percent"], where + " pNN50");
  ExpectNear(ours.meanHrBpm, theirs["mean_hr_bpm"], where + " mean HR");
  ExpectNear(ours.minHrBpm, theirs["min_hr_bpm"], where + " min HR");
  ExpectNear(ours.maxHrBpm, theirs["max_hr_bpm"], where + " max HR");
  ExpectSameCount(ours.nn50, theirs["nn50"], where + " NN50");
  ExpectNear(ours.triangularIndex, theirs["triangular_index"], where + " triangular index");
  ExpectNear(ours.tinnMs, theirs["tinn_ms"], where + " TINN");
}

void ExpectSameNonlinear(const Nonlinear& ours, const QJsonObject& theirs,
                         const std::string& where) {
  ExpectNear(ours.sd1Ms, theirs["sd1_ms"], where + " SD1");
  ExpectNear(ours.sd2Ms, theirs["sd2_ms"], where + " SD2");
  ExpectNear(ours.sd2ToSd1, theirs["sd2_sd1"], where + " SD2/SD1");
  ExpectNear(ours.sampleEntropy, theirs["sampen"], where + " sample entropy");
  ExpectNear(ours.dfaAlpha1, theirs["dfa_alpha1"], where + " DFA alpha1");
  ExpectNear(ours.dfaAlpha2, theirs["dfa_alpha2"], where + " DFA alpha2");
}

// theirs: the reference's keys of one spectrum (the stretch's own for Welch's, its "ar"
// object for Burg's).
void ExpectSameBandPowers(const std::optional<BandPowers>& ours, const QJsonObject& theirs,
                          const std::string& where, double relativeTolerance) {
  if (theirs["total_ms2"].isNull() || theirs.isEmpty()) {
    EXPECT_FALSE(ours.has_value()) << where << ": a spectrum where SciPy has none";
    return;
  }
  ASSERT_TRUE(ours.has_value()) << where << ": no spectrum where SciPy has one";
  const auto near = [&](std::optional<double> value, const char* key, const char* what) {
    ExpectNear(value, theirs[key], where + " " + what, relativeTolerance);
  };
  near(ours->totalMs2, "total_ms2", "total power");
  near(ours->veryLowMs2, "vlf_ms2", "VLF");
  near(ours->lowMs2, "lf_ms2", "LF");
  near(ours->highMs2, "hf_ms2", "HF");
  near(ours->lowToHighRatio, "lf_hf", "LF/HF");
  // Welch's peaks are bins, the same bin or a fault; Burg's are the density's largest,
  // found by search, as close as the model's coefficients agree.
  near(ours->veryLowPeakHz, "vlf_peak_hz", "VLF peak");
  near(ours->lowPeakHz, "lf_peak_hz", "LF peak");
  near(ours->highPeakHz, "hf_peak_hz", "HF peak");
  near(ours->veryLowLog, "vlf_log", "ln VLF");
  near(ours->lowLog, "lf_log", "ln LF");
  near(ours->highLog, "hf_log", "ln HF");
  near(ours->veryLowPercent, "vlf_percent", "VLF %");
  near(ours->lowPercent, "lf_percent", "LF %");
  near(ours->highPercent, "hf_percent", "HF %");
  near(ours->lowNu, "lf_nu", "LF n.u.");
  near(ours->highNu, "hf_nu", "HF n.u.");
}

void ExpectSameCoverage(const SeriesCoverage& ours, const QJsonObject& theirs,
                        const std::string& where) {
  ExpectNear(ours.spanSeconds, theirs["span_s"], where + " span");
  ExpectNear(ours.bridgedSeconds, theirs["bridged_s"], where + " bridged");
  ExpectNear(ours.longestBridgeSeconds, theirs["longest_bridge_s"], where + " longest bridge");
  EXPECT_EQ(ours.bridges, theirs["bridges"].toInt()) << where << " bridges";
}

}  // namespace

const char* VerdictName(BeatVerdict verdict) {
  switch (verdict) {
    case BeatVerdict::Kept:
      return "kept";
    case BeatVerdict::TimeOutOfOrder:
      return "time";
    case BeatVerdict::OutOfRange:
      return "range";
    case BeatVerdict::Jump:
      return "jump";
  }
  return "?";
}

void ExpectSameMeasures(const Measures& ours, const QJsonObject& theirs, const std::string& where) {
  ExpectSameCounts(ours.cleaning, theirs["cleaning"].toObject(), where);
  ExpectSameTimeDomain(ours.time, theirs, where);
  ExpectSameBandPowers(ours.frequency, theirs, where, kRelativeTolerance);
  ExpectSameBandPowers(ours.autoregressive, theirs["ar"].toObject(), where + " AR",
                       kAutoregressiveTolerance);
  ExpectSameCoverage(ours.coverage, theirs["coverage"].toObject(), where);
  ExpectSameNonlinear(ours.nonlinear, theirs, where);
}

void ExpectSameAutoregressiveBands(const BandPowers& ours, const QJsonObject& theirs,
                                   const std::string& where) {
  ExpectSameBandPowers(ours, theirs, where, kAutoregressiveTolerance);
}

}  // namespace tamrin::analysis::test
