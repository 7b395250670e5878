/*
 * Holds the one table of the measures that reports can show, each with its key, label, reading
 * function, decimals, place and group. Code that prints measures walks MeasureColumns() and calls
 * a column's function on a Measures, which yields an empty optional where there is no value.
 * Spectral entries mostly read through four small templates that first check that the spectrum
 * exists; the others use lambdas without captures. The order of the table matters beyond looks,
 * since the report writes a group's heading each time the group changes. CsvNumber turns such an
 * optional into the text of a CSV field and ignores the column's decimals, which are for display.
 */
#include "report/MeasureColumns.h"

#include <cstdio>

namespace tamrin::report {

namespace {

using analysis::Measures;

// A band's power, absent with the spectrum.
template <double analysis::BandPowers::*member>
std::optional<double> Band(const Measures& measures) {
  // The member is a template argument and not a parameter, so each use is an ordinary function of
  // one Measures, without captured state, that the constexpr table can name. The test must come
  // first, as reading through an empty optional is undefined.
  if (!measures.frequency) return std::nullopt;
  return (*measures.frequency).*member;
}

// One of a band's optional measures, absent with the spectrum.
template <std::optional<double> analysis::BandPowers::*member>
std::optional<double> BandMeasure(const Measures& measures) {
  // Here a value can be absent for two reasons: there is no spectrum, or the spectrum is there but
  // this measure of it is not. Both reach the caller as the same empty optional.
  if (!measures.frequency) return std::nullopt;
  return (*measures.frequency).*member;
}

// The same of Burg's spectrum.
template <double analysis::BandPowers::*member>
std::optional<double> ArBand(const Measures& measures) {
  // Reads measures.autoregressive where Band reads measures.frequency. Each spectrum is tested by
  // itself, so a stretch that has only one of them still shows that one's powers.
  if (!measures.autoregressive) return std::nullopt;
  return (*measures.autoregressive).*member;
}
// The optional measures of Burg's spectrum. Both spectra are described by analysis::BandPowers, so
// the same member pointers serve here and in BandMeasure, and the "ar_" entries differ from
// Welch's only in the template they name, their key, place and group.
template <std::optional<double> analysis::BandPowers::*member>
std::optional<double> ArBandMeasure(const Measures& measures) {
  if (!measures.autoregressive) return std::nullopt;
  return (*measures.autoregressive).*member;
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
       // The count is rebuilt as an optional double, the type that the other entries return. The
       // test is for presence and not for the value, so an NN50 of 0 remains 0 and is not reported
       // as missing. Entries whose field is a plain number, such as the beats, name the return
       // type for the same reason and are never empty.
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
       // Empty without a spectrum and also when the spectrum has no ratio, the same result that
       // ar_lf_hf gets from ArBandMeasure. Both branches have the type std::optional<double>, from
       // which the lambda's return type is deduced.
       return m.frequency ? m.frequency->lowToHighRatio : std::optional<double>();
     },
     2, MeasurePlace::kKey, MeasureGroup::kWelch},
    {"vlf_peak_hz", "VLF peak (Hz)", BandMeasure<&analysis::BandPowers::veryLowPeakHz>, 3,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"lf_peak_hz", "LF peak (Hz)", BandMeasure<&analysis::BandPowers::lowPeakHz>, 3,
     MeasurePlace::kTrend, MeasureGroup::kWelch},
    {"hf_peak_hz", "HF peak (Hz)", BandMeasure<&analysis::BandPowers::highPeakHz>, 3,
     MeasurePlace::kTrend, MeasureGroup::kWelch},
    {"vlf_ln_ms2", "VLF (ln ms\u00b2)", BandMeasure<&analysis::BandPowers::veryLowLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"lf_ln_ms2", "LF (ln ms\u00b2)", BandMeasure<&analysis::BandPowers::lowLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"hf_ln_ms2", "HF (ln ms\u00b2)", BandMeasure<&analysis::BandPowers::highLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"vlf_percent", "VLF (% of total)", BandMeasure<&analysis::BandPowers::veryLowPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"lf_percent", "LF (% of total)", BandMeasure<&analysis::BandPowers::lowPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"hf_percent", "HF (% of total)", BandMeasure<&analysis::BandPowers::highPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kWelch},
    {"lf_nu", "LF (n.u.)", BandMeasure<&analysis::BandPowers::lowNu>, 1, MeasurePlace::kTrend,
     MeasureGroup::kWelch},
    {"hf_nu", "HF (n.u.)", BandMeasure<&analysis::BandPowers::highNu>, 1, MeasurePlace::kTrend,
     MeasureGroup::kWelch},
    {"ar_total_ms2", "Total power (ms\u00b2)", ArBand<&analysis::BandPowers::totalMs2>, 0,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_vlf_ms2", "VLF (ms\u00b2)", ArBand<&analysis::BandPowers::veryLowMs2>, 0,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_lf_ms2", "LF (ms\u00b2)", ArBand<&analysis::BandPowers::lowMs2>, 0, MeasurePlace::kTrend,
     MeasureGroup::kAutoregressive},
    {"ar_hf_ms2", "HF (ms\u00b2)", ArBand<&analysis::BandPowers::highMs2>, 0, MeasurePlace::kTrend,
     MeasureGroup::kAutoregressive},
    {"ar_lf_hf", "LF/HF", ArBandMeasure<&analysis::BandPowers::lowToHighRatio>, 2,
     MeasurePlace::kTrend, MeasureGroup::kAutoregressive},
    {"ar_vlf_peak_hz", "VLF peak (Hz)", ArBandMeasure<&analysis::BandPowers::veryLowPeakHz>, 3,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_lf_peak_hz", "LF peak (Hz)", ArBandMeasure<&analysis::BandPowers::lowPeakHz>, 3,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_hf_peak_hz", "HF peak (Hz)", ArBandMeasure<&analysis::BandPowers::highPeakHz>, 3,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_vlf_ln_ms2", "VLF (ln ms\u00b2)", ArBandMeasure<&analysis::BandPowers::veryLowLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_lf_ln_ms2", "LF (ln ms\u00b2)", ArBandMeasure<&analysis::BandPowers::lowLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_hf_ln_ms2", "HF (ln ms\u00b2)", ArBandMeasure<&analysis::BandPowers::highLog>, 2,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_vlf_percent", "VLF (% of total)", ArBandMeasure<&analysis::BandPowers::veryLowPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_lf_percent", "LF (% of total)", ArBandMeasure<&analysis::BandPowers::lowPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_hf_percent", "HF (% of total)", ArBandMeasure<&analysis::BandPowers::highPercent>, 1,
     MeasurePlace::kCsv, MeasureGroup::kAutoregressive},
    {"ar_lf_nu", "LF (n.u.)", ArBandMeasure<&analysis::BandPowers::lowNu>, 1, MeasurePlace::kCsv,
     MeasureGroup::kAutoregressive},
    {"ar_hf_nu", "HF (n.u.)", ArBandMeasure<&analysis::BandPowers::highNu>, 1, MeasurePlace::kCsv,
     MeasureGroup::kAutoregressive},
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
    {"span_s", "Span of the kept beats (s)",
     [](const Measures& m) -> std::optional<double> { return m.coverage.spanSeconds; }, 0,
     MeasurePlace::kCsv, MeasureGroup::kCoverage},
    {"bridged_s", "Bridged by the spline (s)",
     [](const Measures& m) -> std::optional<double> { return m.coverage.bridgedSeconds; }, 1,
     MeasurePlace::kCsv, MeasureGroup::kCoverage},
    {"longest_bridge_s", "Longest bridge (s)",
     [](const Measures& m) -> std::optional<double> { return m.coverage.longestBridgeSeconds; }, 1,
     MeasurePlace::kCsv, MeasureGroup::kCoverage},
    {"bridges", "Bridges",
     [](const Measures& m) -> std::optional<double> { return m.coverage.bridges; }, 0,
     MeasurePlace::kCsv, MeasureGroup::kCoverage},
    {"short", "Short (under 4:30)",
     [](const Measures& m) -> std::optional<double> { return m.coverage.Short() ? 1 : 0; }, 0,
     MeasurePlace::kCsv, MeasureGroup::kCoverage},
};

}  // namespace

// The span takes its length from the array, so a new entry needs no count to be changed. The table
// is static and constant: the span, and references to its elements such as those ColumnNamed
// returns, stay valid for the whole run and can be shared freely.
std::span<const MeasureColumn> MeasureColumns() {
  return kColumns;
}

// Writes ten significant digits, not ten decimals, and drops trailing zeros: 42.5 gives "42.5", a
// third gives "0.3333333333" and 12345678901 gives "1.23456789e+10". A reader of the file must
// therefore accept exponents.
std::string CsvNumber(std::optional<double> value) {
  // An absent value becomes an empty field, which keeps it apart from a measured 0, written as
  // "0".
  if (!value) return "";
  char text[32];
  // The longest result is a sign, ten digits, a point and an exponent such as "e-308", 17
  // characters in all, so 32 leave room for the terminating null; more digits in the format would
  // need this sum again. The decimal sign follows the C library's numeric locale, a point in the
  // default "C" locale. A locale with a comma would split the field in two.
  std::snprintf(text, sizeof text, "%.10g", *value);
  return text;
}

}  // namespace tamrin::report
