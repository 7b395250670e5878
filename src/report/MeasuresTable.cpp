#include "report/MeasuresTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "analysis/FrequencyDomain.h"
#include "record/ReportRows.h"

namespace tamrin::report {

namespace {

// One of the band powers, by name.
using BandMember = double analysis::BandPowers::*;

using analysis::BeatVerdict;
using analysis::Measures;

constexpr std::string_view kTooFew = "not computed: too few beats";

// Why the spectrum of these beats was not computed, by the rules of ComputeFrequencyDomain.
std::string NoSpectrumReason(std::span<const analysis::Beat> beats,
                             std::span<const BeatVerdict> verdicts) {
  int kept = 0;
  double first = 0, last = 0;
  for (std::size_t i = 0; i < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept) continue;
    if (kept++ == 0) first = beats[i].timeSeconds;
    last = beats[i].timeSeconds;
  }
  if (kept < analysis::kFewestSpectrumBeats) return std::string(kTooFew);
  if (last - first < analysis::kShortestSpectrumSeconds)
    return "not computed: the beats span less than 2 minutes";
  return "not computed: the beats leave gaps too long to bridge";
}

std::vector<std::string> NotComputed(const Measures& measures,
                                     std::span<const analysis::Beat> beats,
                                     std::span<const BeatVerdict> verdicts) {
  std::vector<std::string> notes;
  const analysis::TimeDomain& time = measures.time;
  if (!time.meanRrMs) {
    notes.push_back("mean RR, mean HR, SDNN, RMSSD, pNN50 " + std::string(kTooFew));
  } else if (!time.sdnnMs || !time.rmssdMs) {
    notes.push_back(std::string(time.sdnnMs ? "" : "SDNN, ") + "RMSSD, pNN50 " +
                    std::string(kTooFew));
  }
  if (!measures.frequency) {
    notes.push_back("total power, VLF, LF, HF, LF/HF " + NoSpectrumReason(beats, verdicts));
  } else if (!measures.frequency->lowToHighRatio) {
    notes.push_back("LF/HF not computed: no HF power");
  }
  return notes;
}

std::string Number(std::optional<double> value) {
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", *value);
  return text;
}

std::string Chip(const std::optional<std::string>& value) {
  return value ? record::CsvField(*value) : "";
}

}  // namespace

std::string ClockText(double seconds) {
  const long long whole = std::llround(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::vector<MeasuresRow> MeasuresRows(std::span<const analysis::Beat> beats,
                                      const analysis::SessionAnalysis& analysis,
                                      std::span<const ReportRow> rows, double lengthSeconds) {
  const std::span<const BeatVerdict> verdicts = analysis.verdicts;
  std::vector<MeasuresRow> table;
  table.push_back({"Session", true, 0, lengthSeconds, analysis.session,
                   LastChipFigures(rows, 0, std::numeric_limits<double>::infinity()),
                   NotComputed(analysis.session, beats, verdicts)});
  for (const analysis::SegmentMeasures& segment : analysis.segments) {
    const double start = segment.span.startSeconds;
    // The last segment ends with the session.
    const double end = std::min(start + analysis::kSegmentSeconds,
                                std::max(lengthSeconds, segment.span.startSeconds));
    const std::size_t count = segment.span.endBeat - segment.span.firstBeat;
    table.push_back({ClockText(start) + "\u2013" + ClockText(end), false, start, end,
                     segment.measures, LastChipFigures(rows, start, end),
                     NotComputed(segment.measures, beats.subspan(segment.span.firstBeat, count),
                                 verdicts.subspan(segment.span.firstBeat, count))});
  }
  return table;
}

std::string MeasuresCsv(std::span<const MeasuresRow> rows) {
  std::string csv =
      "segment,start_s,end_s,beats,left_out,mean_rr_ms,sdnn_ms,rmssd_ms,pnn50_percent,"
      "mean_hr_bpm,total_ms2,vlf_ms2,lf_ms2,hf_ms2,lf_hf,chip_hr,chip_sd,chip_tp,chip_vl,"
      "chip_lf,chip_hf,chip_wl,not_computed\r\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const MeasuresRow& row = rows[r];
    const analysis::TimeDomain& time = row.measures.time;
    const std::optional<analysis::BandPowers>& bands = row.measures.frequency;
    const auto band = [&](BandMember member) {
      return bands ? Number((*bands).*member) : std::string();
    };
    std::string notes;
    for (const std::string& note : row.notComputed)
      notes += (notes.empty() ? "" : "; ") + note;
    csv += (row.session ? std::string("session") : std::to_string(r)) + "," +
           Number(row.startSeconds) + "," + Number(row.endSeconds) + "," +
           std::to_string(time.beats) + "," + std::to_string(row.measures.cleaning.Rejected()) +
           "," + Number(time.meanRrMs) + "," + Number(time.sdnnMs) + "," + Number(time.rmssdMs) +
           "," + Number(time.pnn50Percent) + "," + Number(time.meanHrBpm) + "," +
           band(&analysis::BandPowers::totalMs2) + "," + band(&analysis::BandPowers::veryLowMs2) +
           "," + band(&analysis::BandPowers::lowMs2) + "," + band(&analysis::BandPowers::highMs2) +
           "," + (bands ? Number(bands->lowToHighRatio) : std::string());
    // Appended in steps: mingw's GCC 12 takes "," + a temporary for an overlapping copy.
    for (const std::optional<std::string>& value : row.chip) {
      csv += ',';
      csv += Chip(value);
    }
    csv += ',';
    csv += record::CsvField(notes);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace tamrin::report
