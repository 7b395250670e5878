#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/ArtifactCorrection.h"
#include "analysis/Beat.h"
#include "analysis/CorrectedSession.h"
#include "analysis/SessionAnalysis.h"
#include "report/ChipFigures.h"
#include "report/ReportsCsv.h"

namespace tamrin::report {

// The measures of one series of beats over a stretch of the session.
struct BeatMeasures {
  analysis::Measures measures;
  // What could not be computed and why: "LF, HF ... not computed: too few beats".
  std::vector<std::string> notComputed;
};

// The measures of a series with its artifacts corrected, and how much was.
struct CorrectedMeasures {
  BeatMeasures measures;
  analysis::CorrectionShare share;
};

// One line of the table of measures: the session or one of its five-minute segments.
struct MeasuresRow {
  std::string label;  // "Session", "0:00-5:00"
  bool session = false;
  double startSeconds = 0;
  double endSeconds = 0;
  BeatMeasures fromLines;   // of the chip's IHR lines
  BeatMeasures fromSignal;  // of the beats found in the raw signal
  ChipFigures chip;
  CorrectedMeasures linesCorrected;   // of the IHR lines' beats, artifacts corrected
  CorrectedMeasures signalCorrected;  // of the signal's
};

// A series of beats and its analysis.
struct AnalysedBeats {
  std::span<const analysis::Beat> beats;
  const analysis::SessionAnalysis& analysis;
  // Why a series has no beats at all, said instead of each measure's reason: "no beats were
  // found in signal.edf"; empty: none given.
  std::string_view whyNone = {};
  // The series with its artifacts corrected; none: the rows' corrected measures stay empty.
  const analysis::CorrectedSession* corrected = nullptr;
};

// The session's row first, then one per segment that either series has beats in.
// lengthSeconds: the session's.
std::vector<MeasuresRow> MeasuresRows(const AnalysedBeats& fromLines,
                                      const AnalysedBeats& fromSignal, const ReportsTable& reports,
                                      double lengthSeconds);

// measures.csv: a header naming each column and its unit, then the rows.
std::string MeasuresCsv(std::span<const MeasuresRow> rows);

// The columns of measures.csv after segment, start_s and end_s: the IHR lines' measures
// (MeasureColumns), the chip's figures, their notes, then the signal's measures and notes,
// then each series' measures again with its artifacts corrected ("corrected_",
// "signal_corrected_"), with the share and kinds of the corrections and their notes.
// study.csv gives each session's row the same columns.
std::vector<std::string> SeriesColumnNames();
// A row's fields in those columns, quoted as CSV where they need it.
std::vector<std::string> SeriesFields(const MeasuresRow& row);
// The fields as one CSV line, ended by CR LF.
std::string CsvLine(std::span<const std::string> fields);

// "12:05" (minutes and seconds) or "1:02:05".
std::string ClockText(double seconds);

}  // namespace tamrin::report
