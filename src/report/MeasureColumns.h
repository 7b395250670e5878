#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "analysis/Measures.h"

namespace tamrin::report {

// Where a measure is shown besides measures.csv and study.csv, which hold every one.
enum class MeasurePlace : std::uint8_t {
  kCsv,    // only in the tables of files: a count
  kTrend,  // also drawn across sessions on the study page
  kKey,    // also a column of the study page's table of sessions
};

// The kind of measure, for a page's grouping.
enum class MeasureGroup : std::uint8_t {
  kCounts,
  kTimeDomain,
  kWelch,           // Welch's spectrum
  kAutoregressive,  // Burg's
  kNonlinear,
  kCoverage,  // how much of the stretch the beats cover
};

// One measure of a series of beats: its column in measures.csv (prefixed "signal_" for the
// signal's beats) and in study.csv, and how a page shows it.
struct MeasureColumn {
  std::string_view name;   // its unit last: "sdnn_ms"
  std::string_view label;  // on a page: "SDNN (ms)"
  std::optional<double> (*value)(const analysis::Measures&);
  int digits;  // decimals on a page
  MeasurePlace place;
  MeasureGroup group;
};

// The measures in the order of their columns.
std::span<const MeasureColumn> MeasureColumns();

// A value as measures.csv writes it: ten significant digits, nothing when absent.
std::string CsvNumber(std::optional<double> value);

}  // namespace tamrin::report
