#include "report/MeasuresTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "analysis/FrequencyDomain.h"
#include "record/ReportRows.h"
#include "report/MeasureColumns.h"

namespace tamrin::report {

namespace {

using analysis::BeatVerdict;
using analysis::Measures;

constexpr std::string_view kTooFew = "not computed: too few beats";

// Why the spectrum of these beats was not computed.
std::string NoSpectrumReason(std::span<const analysis::Beat> beats,
                             std::span<const BeatVerdict> verdicts) {
  switch (analysis::WhyNoSpectrum(beats, verdicts)) {
    case analysis::SpectrumAbsence::kTooFewBeats:
      return std::string(kTooFew);
    case analysis::SpectrumAbsence::kTooShort:
      return "not computed: the beats span less than 2 minutes";
    case analysis::SpectrumAbsence::kGapsTooLong:
    case analysis::SpectrumAbsence::kNone:
      break;
  }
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

// The corrected series' measures of the session, or of the segment that starts there.
CorrectedMeasures CorrectedOf(const AnalysedBeats& series, std::optional<double> segmentStart) {
  if (!series.corrected) return {};
  const analysis::CorrectedSession& corrected = *series.corrected;
  const AnalysedBeats correctedSeries{corrected.correction.beats, corrected.analysis,
                                      series.whyNone};
  if (!segmentStart) return {SessionMeasures(correctedSeries), corrected.session};
  CorrectedMeasures result{SegmentMeasures(correctedSeries, *segmentStart), {}};
  for (std::size_t k = 0; k < corrected.analysis.segments.size(); ++k)
    if (corrected.analysis.segments[k].span.startSeconds == *segmentStart)
      result.share = corrected.segments[k];
  return result;
}

// Each measure's field of one series, in the columns' order.
void AddMeasureFields(std::vector<std::string>& fields, const Measures& measures) {
  for (const MeasureColumn& column : MeasureColumns())
    fields.push_back(CsvNumber(column.value(measures)));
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
                   SessionMeasures(fromSignal), reports.sessionFigures,
                   CorrectedOf(fromLines, std::nullopt), CorrectedOf(fromSignal, std::nullopt)});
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
                     SegmentFigures(reports, start), CorrectedOf(fromLines, start),
                     CorrectedOf(fromSignal, start)});
  }
  return table;
}

std::vector<std::string> SeriesColumnNames() {
  std::vector<std::string> names;
  for (const MeasureColumn& column : MeasureColumns())
    names.emplace_back(column.name);
  for (const std::string_view key : kChipFigureKeys) {
    std::string name = "chip_";
    for (const char c : key)
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(name);
  }
  names.emplace_back("not_computed");
  for (const MeasureColumn& column : MeasureColumns())
    names.push_back("signal_" + std::string(column.name));
  names.emplace_back("signal_not_computed");
  for (const std::string_view prefix : {"corrected_", "signal_corrected_"}) {
    for (const MeasureColumn& column : MeasureColumns())
      names.push_back(std::string(prefix) + std::string(column.name));
    for (const std::string_view share :
         {"share_percent", "ectopic", "missed", "extra", "long_short", "gaps_left", "not_computed"})
      names.push_back(std::string(prefix) + std::string(share));
  }
  return names;
}

std::vector<std::string> SeriesFields(const MeasuresRow& row) {
  std::vector<std::string> fields;
  AddMeasureFields(fields, row.fromLines.measures);
  for (const std::optional<std::string>& value : row.chip)
    fields.push_back(Chip(value));
  fields.push_back(NotesField(row.fromLines));
  AddMeasureFields(fields, row.fromSignal.measures);
  fields.push_back(NotesField(row.fromSignal));
  for (const CorrectedMeasures* corrected : {&row.linesCorrected, &row.signalCorrected}) {
    AddMeasureFields(fields, corrected->measures.measures);
    const analysis::CorrectionShare& share = corrected->share;
    fields.push_back(CsvNumber(share.Percent()));
    for (const int count :
         {share.counts.ectopic, share.counts.missed, share.counts.extra, share.counts.longShort})
      fields.push_back(share.beats > 0 ? std::to_string(count) : std::string());
    fields.push_back(row.session && share.beats > 0 ? std::to_string(share.counts.gaps)
                                                    : std::string());
    fields.push_back(NotesField(corrected->measures));
  }
  return fields;
}

std::string CsvLine(std::span<const std::string> fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Appended in steps: mingw's GCC 12 takes "," + a temporary for an overlapping copy.
    if (i > 0) line += ',';
    line += fields[i];
  }
  line += "\r\n";
  return line;
}

std::string MeasuresCsv(std::span<const MeasuresRow> rows) {
  std::vector<std::string> header = {"segment", "start_s", "end_s"};
  for (std::string& name : SeriesColumnNames())
    header.push_back(std::move(name));
  std::string csv = CsvLine(header);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const MeasuresRow& row = rows[r];
    std::vector<std::string> fields = {row.session ? std::string("session") : std::to_string(r),
                                       CsvNumber(row.startSeconds), CsvNumber(row.endSeconds)};
    for (std::string& field : SeriesFields(row))
      fields.push_back(std::move(field));
    csv += CsvLine(fields);
  }
  return csv;
}

}  // namespace tamrin::report
