#include "report/MeasureColumns.h"

#include <cstdio>

namespace tamrin::report {

namespace {

using analysis::Measures;

// A band's power, absent with the spectrum.
template <double analysis::BandPowers::*member>
std::optional<double> Band(const Measures& measures) {
  if (!measures.frequency) return std::nullopt;
  return (*measures.frequency).*member;
}

// Adding a measure is adding its line here: measures.csv, study.csv and the study page
// take their columns from this table, in its order.
constexpr MeasureColumn kColumns[] = {
    {"beats", "Beats", [](const Measures& m) -> std::optional<double> { return m.time.beats; }, 0,
     MeasurePlace::kCsv, MeasureGroup::kCounts},
    {"left_out", "Left out",
     [](const Measures& m) -> std::optional<double> { return m.cleaning.Rejected(); }, 0,
     MeasurePlace::kCsv, MeasureGroup::kCounts},
    {"mean_rr_ms", "Mean RR (ms)", [](const Measures& m) { return m.time.meanRrMs; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kTimeDomain},
    {"sdnn_ms", "SDNN (ms)", [](const Measures& m) { return m.time.sdnnMs; }, 1, MeasurePlace::kKey,
     MeasureGroup::kTimeDomain},
    {"rmssd_ms", "RMSSD (ms)", [](const Measures& m) { return m.time.rmssdMs; }, 1,
     MeasurePlace::kKey, MeasureGroup::kTimeDomain},
    {"pnn50_percent", "pNN50 (%)", [](const Measures& m) { return m.time.pnn50Percent; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kTimeDomain},
    {"mean_hr_bpm", "Mean HR (bpm)", [](const Measures& m) { return m.time.meanHrBpm; }, 1,
     MeasurePlace::kKey, MeasureGroup::kTimeDomain},
    {"min_hr_bpm", "Min HR (bpm)", [](const Measures& m) { return m.time.minHrBpm; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kTimeDomain},
    {"max_hr_bpm", "Max HR (bpm)", [](const Measures& m) { return m.time.maxHrBpm; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kTimeDomain},
    {"nn50", "NN50",
     [](const Measures& m) -> std::optional<double> {
       return m.time.nn50 ? std::optional<double>(*m.time.nn50) : std::nullopt;
     },
     0, MeasurePlace::kCsv, MeasureGroup::kTimeDomain},
    {"triangular_index", "HRV triangular index",
     [](const Measures& m) { return m.time.triangularIndex; }, 1, MeasurePlace::kTrend,
     MeasureGroup::kTimeDomain},
    {"tinn_ms", "TINN (ms)", [](const Measures& m) { return m.time.tinnMs; }, 0,
     MeasurePlace::kTrend, MeasureGroup::kTimeDomain},
    {"total_ms2", "Total power (ms\u00b2)", Band<&analysis::BandPowers::totalMs2>, 0,
     MeasurePlace::kTrend, MeasureGroup::kWelch},
    {"vlf_ms2", "VLF (ms\u00b2)", Band<&analysis::BandPowers::veryLowMs2>, 0, MeasurePlace::kTrend,
     MeasureGroup::kWelch},
    {"lf_ms2", "LF (ms\u00b2)", Band<&analysis::BandPowers::lowMs2>, 0, MeasurePlace::kKey,
     MeasureGroup::kWelch},
    {"hf_ms2", "HF (ms\u00b2)", Band<&analysis::BandPowers::highMs2>, 0, MeasurePlace::kKey,
     MeasureGroup::kWelch},
    {"lf_hf", "LF/HF",
     [](const Measures& m) {
       return m.frequency ? m.frequency->lowToHighRatio : std::optional<double>();
     },
     2, MeasurePlace::kKey, MeasureGroup::kWelch},
    {"sd1_ms", "SD1 (ms)", [](const Measures& m) { return m.nonlinear.sd1Ms; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
    {"sd2_ms", "SD2 (ms)", [](const Measures& m) { return m.nonlinear.sd2Ms; }, 1,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
    {"sd2_sd1", "SD2/SD1", [](const Measures& m) { return m.nonlinear.sd2ToSd1; }, 2,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
    {"sampen", "Sample entropy", [](const Measures& m) { return m.nonlinear.sampleEntropy; }, 2,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
    {"dfa_alpha1", "DFA \u03b11", [](const Measures& m) { return m.nonlinear.dfaAlpha1; }, 2,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
    {"dfa_alpha2", "DFA \u03b12", [](const Measures& m) { return m.nonlinear.dfaAlpha2; }, 2,
     MeasurePlace::kTrend, MeasureGroup::kNonlinear},
};

}  // namespace

std::span<const MeasureColumn> MeasureColumns() {
  return kColumns;
}

std::string CsvNumber(std::optional<double> value) {
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", *value);
  return text;
}

}  // namespace tamrin::report
