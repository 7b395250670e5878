#include "report/MeasuresTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <set>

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

BeatMeasures SessionMeasures(const AnalysedBeats& series) {
  if (series.beats.empty() && !series.whyNone.empty())
    return {series.analysis.session, {"not computed: " + std::string(series.whyNone)}};
  return {series.analysis.session,
          NotComputed(series.analysis.session, series.beats, series.analysis.verdicts)};
}

// The segment of the series that starts there; a series without beats in it has none of its
// measures.
BeatMeasures SegmentMeasures(const AnalysedBeats& series, double startSeconds) {
  const std::span<const BeatVerdict> verdicts = series.analysis.verdicts;
  for (const analysis::SegmentMeasures& segment : series.analysis.segments) {
    if (segment.span.startSeconds != startSeconds) continue;
    const std::size_t count = segment.span.endBeat - segment.span.firstBeat;
    return {segment.measures,
            NotComputed(segment.measures, series.beats.subspan(segment.span.firstBeat, count),
                        verdicts.subspan(segment.span.firstBeat, count))};
  }
  if (series.beats.empty() && !series.whyNone.empty())
    return {Measures{}, {"not computed: " + std::string(series.whyNone)}};
  return {Measures{}, NotComputed(Measures{}, {}, {})};
}

// beats, left out, the five time-domain measures and the five of the spectrum.
std::string MeasureFields(const Measures& measures) {
  const analysis::TimeDomain& time = measures.time;
  const std::optional<analysis::BandPowers>& bands = measures.frequency;
  const auto band = [&](BandMember member) {
    return bands ? Number((*bands).*member) : std::string();
  };
  return std::to_string(time.beats) + "," + std::to_string(measures.cleaning.Rejected()) + "," +
         Number(time.meanRrMs) + "," + Number(time.sdnnMs) + "," + Number(time.rmssdMs) + "," +
         Number(time.pnn50Percent) + "," + Number(time.meanHrBpm) + "," +
         band(&analysis::BandPowers::totalMs2) + "," + band(&analysis::BandPowers::veryLowMs2) +
         "," + band(&analysis::BandPowers::lowMs2) + "," + band(&analysis::BandPowers::highMs2) +
         "," + (bands ? Number(bands->lowToHighRatio) : std::string());
}

std::string NotesField(const BeatMeasures& measures) {
  std::string notes;
  for (const std::string& note : measures.notComputed)
    notes += (notes.empty() ? "" : "; ") + note;
  return record::CsvField(notes);
}

// The chip's figures of the segment that starts there.
ChipFigures SegmentFigures(const ReportsTable& reports, double startSeconds) {
  const auto found = reports.segmentFigures.find(
      static_cast<std::int64_t>(std::floor(startSeconds / analysis::kSegmentSeconds)));
  return found == reports.segmentFigures.end() ? ChipFigures{} : found->second;
}

}  // namespace

std::string ClockText(double seconds) {
  // Beyond some 30 years a time is damage, no recording's: it is said, never wrapped.
  constexpr double kLatestSeconds = 1e9;
  if (!(seconds <= kLatestSeconds)) return "beyond any recording";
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

std::vector<MeasuresRow> MeasuresRows(const AnalysedBeats& fromLines,
                                      const AnalysedBeats& fromSignal, const ReportsTable& reports,
                                      double lengthSeconds) {
  std::vector<MeasuresRow> table;
  table.push_back({"Session", true, 0, lengthSeconds, SessionMeasures(fromLines),
                   SessionMeasures(fromSignal), reports.sessionFigures});
  std::set<double> starts;
  for (const AnalysedBeats* series : {&fromLines, &fromSignal}) {
    for (const analysis::SegmentMeasures& segment : series->analysis.segments)
      starts.insert(segment.span.startSeconds);
  }
  for (const double start : starts) {
    // The last segment ends with the session.
    const double end = std::min(start + analysis::kSegmentSeconds, std::max(lengthSeconds, start));
    table.push_back({ClockText(start) + "\u2013" + ClockText(end), false, start, end,
                     SegmentMeasures(fromLines, start), SegmentMeasures(fromSignal, start),
                     SegmentFigures(reports, start)});
  }
  return table;
}

std::string MeasuresCsv(std::span<const MeasuresRow> rows) {
  std::string csv =
      "segment,start_s,end_s,beats,left_out,mean_rr_ms,sdnn_ms,rmssd_ms,pnn50_percent,"
      "mean_hr_bpm,total_ms2,vlf_ms2,lf_ms2,hf_ms2,lf_hf,chip_hr,chip_sd,chip_tp,chip_vl,"
      "chip_lf,chip_hf,chip_wl,not_computed,signal_beats,signal_left_out,signal_mean_rr_ms,"
      "signal_sdnn_ms,signal_rmssd_ms,signal_pnn50_percent,signal_mean_hr_bpm,"
      "signal_total_ms2,signal_vlf_ms2,signal_lf_ms2,signal_hf_ms2,signal_lf_hf,"
      "signal_not_computed\r\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const MeasuresRow& row = rows[r];
    csv += (row.session ? std::string("session") : std::to_string(r)) + "," +
           Number(row.startSeconds) + "," + Number(row.endSeconds) + ",";
    csv += MeasureFields(row.fromLines.measures);
    // Appended in steps: mingw's GCC 12 takes "," + a temporary for an overlapping copy.
    for (const std::optional<std::string>& value : row.chip) {
      csv += ',';
      csv += Chip(value);
    }
    csv += ',';
    csv += NotesField(row.fromLines);
    csv += ',';
    csv += MeasureFields(row.fromSignal.measures);
    csv += ',';
    csv += NotesField(row.fromSignal);
    csv += "\r\n";
  }
  return csv;
}

}  // namespace tamrin::report
