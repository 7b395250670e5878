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
     MeasurePlace::kCsv},
    {"left_out", "Left out",
     [](const Measures& m) -> std::optional<double> { return m.cleaning.Rejected(); }, 0,
     MeasurePlace::kCsv},
    {"mean_rr_ms", "Mean RR (ms)", [](const Measures& m) { return m.time.meanRrMs; }, 1,
     MeasurePlace::kTrend},
    {"sdnn_ms", "SDNN (ms)", [](const Measures& m) { return m.time.sdnnMs; }, 1,
     MeasurePlace::kKey},
    {"rmssd_ms", "RMSSD (ms)", [](const Measures& m) { return m.time.rmssdMs; }, 1,
     MeasurePlace::kKey},
    {"pnn50_percent", "pNN50 (%)", [](const Measures& m) { return m.time.pnn50Percent; }, 1,
     MeasurePlace::kTrend},
    {"mean_hr_bpm", "Mean HR (bpm)", [](const Measures& m) { return m.time.meanHrBpm; }, 1,
     MeasurePlace::kKey},
    {"total_ms2", "Total power (ms\u00b2)", Band<&analysis::BandPowers::totalMs2>, 0,
     MeasurePlace::kTrend},
    {"vlf_ms2", "VLF (ms\u00b2)", Band<&analysis::BandPowers::veryLowMs2>, 0, MeasurePlace::kTrend},
    {"lf_ms2", "LF (ms\u00b2)", Band<&analysis::BandPowers::lowMs2>, 0, MeasurePlace::kKey},
    {"hf_ms2", "HF (ms\u00b2)", Band<&analysis::BandPowers::highMs2>, 0, MeasurePlace::kKey},
    {"lf_hf", "LF/HF",
     [](const Measures& m) {
       return m.frequency ? m.frequency->lowToHighRatio : std::optional<double>();
     },
     2, MeasurePlace::kKey},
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
