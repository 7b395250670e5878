#include "report/HtmlReport.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/FrequencyDomain.h"
#include "analysis/SeriesCoverage.h"
#include "record/PathText.h"
#include "report/Html.h"
#include "report/MeasureColumns.h"
#include "report/Plots.h"

namespace tamrin::report {

namespace {

// One of the band powers, by name.
using BandMember = double analysis::BandPowers::*;

constexpr std::string_view kStyle = R"(
table.facts th { font-weight: normal; color: #555; }
table.events td:first-child, table.measures td { font-variant-numeric: tabular-nums; }
table.measures { font-size: .85em; width: 100%; }
table.measures th, table.measures td { border: 1px solid #ccc; text-align: right; }
table.measures td:first-child, table.measures th.group { text-align: left; }
table.measures td:first-child { white-space: nowrap; }
table.measures th.chip, table.measures td.chip { background: #f4f4f4; }
table.measures th.signal, table.measures td.signal { background: #fff3e8; }
h3 { font-size: 1em; margin: .8em 0 .3em; }
tr.session td { font-weight: bold; }
.legend { font-size: 12px; font-weight: bold; }
.commands line { stroke: #666; stroke-width: .7; stroke-dasharray: 3 2; }
.command { font-size: 10px; fill: #333; }
.left-out path { stroke: #d7191c; stroke-width: 1.3; fill: none; }
.left-out path.beyond { fill: #d7191c; stroke: none; }
.dots circle { fill: #000; fill-opacity: .55; }
.corrected circle { fill: none; stroke: #2b5fd9; stroke-width: 1.3; }
.sd-ellipse { fill: none; stroke: #2b5fd9; stroke-width: 1.6; }
table.session-measures { font-size: .85em; }
table.session-measures td, table.session-measures th { border: 1px solid #ccc; }
table.session-measures td { text-align: right; font-variant-numeric: tabular-nums; }
table.session-measures th[scope=row] { text-align: left; font-weight: normal; }
table.session-measures tr.group th { background: #eee; text-align: left; }
.identity { stroke: #999; stroke-dasharray: 4 3; }
.vlf { fill: #ece6d6; } .lf { fill: #fde0bd; } .hf { fill: #cfe0f7; }
.band { font-size: 12px; fill: #333; }
.pair { display: flex; gap: 2%; }
.pair figure { flex: 1; margin: 0; }
figcaption, .note { font-size: .85em; color: #444; }
.missing { color: #8a1c1c; }
section { break-inside: avoid; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  h2 { break-after: avoid; }
  table.measures { font-size: 7pt; }
  table.measures td, table.measures th { padding: .1em .25em; }
}
)";

std::string Row(std::string_view name, const std::string& valueHtml) {
  return "<tr><th>" + std::string(name) + "</th><td>" + valueHtml + "</td></tr>";
}

std::string Known(const std::string& text, std::string_view otherwise) {
  return text.empty() ? "<span class=\"missing\">" + std::string(otherwise) + "</span>"
                      : EscapeHtml(text);
}

constexpr std::string_view kLinesColour = "#000000";
constexpr std::string_view kSignalColour = "#e66101";

std::string_view SignalLegend(const SignalBeats& signal) {
  switch (signal.source) {
    case SignalBeatSource::kBeatsText:
      return "signal's RR (beats.txt)";
    case SignalBeatSource::kSignalEdf:
      return "signal's RR (found in signal.edf)";
    case SignalBeatSource::kNone:
      break;
  }
  return "signal's RR (none)";
}

std::string Count(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Where the raw signal's beats came from.
std::string SignalSourceHtml(const SignalBeats& signal) {
  const std::size_t peaks = signal.rPeakSeconds.size();
  switch (signal.source) {
    case SignalBeatSource::kBeatsText:
      return Count(peaks, "R peak", "R peaks") +
             " from beats.txt, found by the console in the raw signal while it recorded";
    case SignalBeatSource::kSignalEdf:
      return Count(peaks, "R peak", "R peaks") +
             " found in signal.edf by the console's QRS detector (the recording holds no "
             "beats.txt)";
    case SignalBeatSource::kNone:
      break;
  }
  return "<span class=\"missing\">none</span>";
}

// Said where the signal's measures would be, when they could not be computed at all.
std::string NoSignalMeasuresHtml(const SignalBeats& signal) {
  if (!signal.beats.empty()) return "";
  return "<p class=\"note missing\">The signal's measures could not be computed: " +
         EscapeHtml(signal.whyNone) + ".</p>";
}

std::string FactsHtml(const Recording& recording) {
  const EdfContents& edf = recording.edf;
  std::string html = "<table class=\"facts\">";
  html += Row("Folder", EscapeHtml(record::PathText(recording.folder)));
  html += Row("Start", Known(edf.start, "not known"));
  html += Row("Length", EscapeHtml(ClockText(recording.lengthSeconds)) + " (" +
                            Fixed(recording.lengthSeconds, 0) + " s)");
  html += Row("Subject", Known(edf.subject == "X" ? "" : edf.subject, "not given (X)"));
  html += Row("Port", Known(recording.port, "none opened while recording"));
  html += Row("Beats", std::to_string(recording.beats.size()) + " IHR lines with a rate");
  html += Row("Signal's beats", SignalSourceHtml(recording.signal));
  return html + "</table>";
}

// The buttons' names for the commands whose line says little to the eye.
std::string ButtonOf(const std::string& event) {
  if (event == "Sent \u240d") return " (Start)";
  if (event == "Sent RS") return " (Stop)";
  return "";
}

std::string EventsHtml(const Recording& recording) {
  if (recording.events.empty()) return "<p class=\"note\">No command was sent.</p>";
  std::string html = "<table class=\"events\"><tr><th>Time</th><th>Event</th></tr>";
  for (const EdfAnnotation& event : recording.events) {
    html += "<tr><td>" + EscapeHtml(ClockText(event.onsetSeconds)) + "</td><td>" +
            EscapeHtml(event.text) + ButtonOf(event.text) + "</td></tr>";
  }
  return html + "</table>";
}

std::string LeftOutHtml(const analysis::CleaningCounts& counts, std::size_t of,
                        std::string_view whose) {
  const int left = counts.Rejected();
  return "<li>" + std::string(whose) + std::to_string(left) +
         (left == 1 ? " interval" : " intervals") + " left out of " + std::to_string(of) + ": " +
         std::to_string(counts.outOfRange) + " outside 250\u20132500 ms, " +
         std::to_string(counts.jumps) + " more than 30 % from the median of the five before, " +
         std::to_string(counts.timeOutOfOrder) + " out of time order.</li>";
}

std::string NotesHtml(const ReportContents& contents) {
  const Recording& recording = contents.recording;
  std::string html = "<ul class=\"note\">";
  html +=
      LeftOutHtml(contents.analyses.lines.session.cleaning, recording.beats.size(), "IHR lines: ");
  html += LeftOutHtml(contents.analyses.signal.session.cleaning, recording.signal.beats.size(),
                      "The signal's beats: ");
  for (const std::string& note : recording.notes)
    html += "<li>" + EscapeHtml(note) + "</li>";
  return html + "</ul>";
}

// The measures' columns in one of the two tables: the heading's text and the cell of a row.
struct TableColumn {
  std::string_view heading;
  std::function<std::string(const analysis::Measures&)> cell;
};

std::optional<double> BandOf(const analysis::Measures& measures, BandMember member) {
  return measures.frequency ? std::optional<double>((*measures.frequency).*member) : std::nullopt;
}

const std::vector<TableColumn>& TimeColumns() {
  static const std::vector<TableColumn> columns = {
      {"beats", [](const analysis::Measures& m) { return std::to_string(m.time.beats); }},
      {"left out",
       [](const analysis::Measures& m) { return std::to_string(m.cleaning.Rejected()); }},
      {"mean RR ms", [](const analysis::Measures& m) { return Fixed(m.time.meanRrMs, 1); }},
      {"SDNN ms", [](const analysis::Measures& m) { return Fixed(m.time.sdnnMs, 1); }},
      {"RMSSD ms", [](const analysis::Measures& m) { return Fixed(m.time.rmssdMs, 1); }},
      {"pNN50 %", [](const analysis::Measures& m) { return Fixed(m.time.pnn50Percent, 1); }},
      {"mean HR bpm", [](const analysis::Measures& m) { return Fixed(m.time.meanHrBpm, 1); }},
  };
  return columns;
}

const std::vector<TableColumn>& SpectrumColumns() {
  static const std::vector<TableColumn> columns = {
      {"TP ms\u00b2",
       [](const analysis::Measures& m) {
         return Fixed(BandOf(m, &analysis::BandPowers::totalMs2), 0);
       }},
      {"VLF ms\u00b2",
       [](const analysis::Measures& m) {
         return Fixed(BandOf(m, &analysis::BandPowers::veryLowMs2), 0);
       }},
      {"LF ms\u00b2",
       [](const analysis::Measures& m) {
         return Fixed(BandOf(m, &analysis::BandPowers::lowMs2), 0);
       }},
      {"HF ms\u00b2",
       [](const analysis::Measures& m) {
         return Fixed(BandOf(m, &analysis::BandPowers::highMs2), 0);
       }},
      {"LF/HF",
       [](const analysis::Measures& m) {
         return Fixed(m.frequency ? m.frequency->lowToHighRatio : std::nullopt, 2);
       }},
  };
  return columns;
}

std::string Cells(const std::vector<TableColumn>& columns, const analysis::Measures& measures,
                  std::string_view cssClass) {
  std::string html;
  for (const TableColumn& column : columns)
    html += "<td" + std::string(cssClass) + ">" + column.cell(measures) + "</td>";
  return html;
}

// One table: the segment, these measures of the IHR lines' beats and of the signal's, and
// the chip's own figures [firstChip, endChip) beside them.
// A segment whose beats span less than the five minutes short-term measures ask for: the
// session's last, or one cut by a gap. Either series' beats count.
bool IsShort(const MeasuresRow& row) {
  if (row.session) return false;
  const auto spanOf = [](const BeatMeasures& series) {
    return series.measures.time.beats > 0 ? series.measures.coverage.spanSeconds : 0.0;
  };
  return std::max(spanOf(row.fromLines), spanOf(row.fromSignal)) < analysis::kShortStretchSeconds;
}

// Said beside a stretch's figures when its series leans on the spline across gaps.
std::string BridgedNote(const MeasuresRow& row, const BeatMeasures& series,
                        std::string_view whose) {
  const analysis::SeriesCoverage& coverage = series.measures.coverage;
  if (!coverage.BridgesNotably()) return "";
  return "<li>" + EscapeHtml(row.label) + " (" + std::string(whose) + "): the spline bridges " +
         Fixed(coverage.bridgedSeconds, 1) + " s without a kept interval, in " +
         std::to_string(coverage.bridges) + (coverage.bridges == 1 ? " gap" : " gaps") +
         " (the longest " + Fixed(coverage.longestBridgeSeconds, 1) +
         " s); its spectrum leans on it. The corrected series interpolates the intervals "
         "instead.</li>";
}

std::string ShortNote(const MeasuresRow& row) {
  if (!IsShort(row)) return "";
  return "<li>" + EscapeHtml(row.label) +
         " is short: its beats span less than 4:30 of the five minutes that short-term "
         "measures are defined over; read its figures with care.</li>";
}

std::string MeasuresTableHtml(std::span<const MeasuresRow> rows,
                              const std::vector<TableColumn>& columns, std::size_t firstChip,
                              std::size_t endChip) {
  const std::string span = std::to_string(columns.size());
  std::string html =
      "<table class=\"measures\"><thead><tr><th class=\"group\" rowspan=\"2\">Segment</th>"
      "<th colspan=\"" +
      span + "\" class=\"group\">from the chip's IHR lines</th><th colspan=\"" + span +
      "\" class=\"group signal\">from the signal's beats</th><th colspan=\"" +
      std::to_string(endChip - firstChip) +
      "\" class=\"group chip\">the chip's own, last sent</th></tr><tr>";
  for (const std::string_view css : {"", " class=\"signal\""}) {
    for (const TableColumn& column : columns)
      html += "<th" + std::string(css) + ">" + std::string(column.heading) + "</th>";
  }
  for (std::size_t k = firstChip; k < endChip; ++k)
    html += "<th class=\"chip\">" + std::string(kChipFigureKeys[k]) + "</th>";
  html += "</tr></thead><tbody>";
  for (const MeasuresRow& row : rows) {
    html += row.session ? "<tr class=\"session\">" : "<tr>";
    html += "<td>" + EscapeHtml(row.label) + (IsShort(row) ? " <em>short</em>" : "") + "</td>";
    html += Cells(columns, row.fromLines.measures, "");
    html += Cells(columns, row.fromSignal.measures, " class=\"signal\"");
    for (std::size_t k = firstChip; k < endChip; ++k) {
      const std::optional<std::string>& value = row.chip[k];
      html += "<td class=\"chip\">" + (value ? EscapeHtml(*value) : "\u2014") + "</td>";
    }
    html += "</tr>";
  }
  return html + "</tbody></table>";
}

std::string MeasuresHtml(const ReportContents& contents) {
  const std::span<const MeasuresRow> rows = contents.rows;
  std::string html = "<h3>Time domain</h3>" + MeasuresTableHtml(rows, TimeColumns(), 0, 2) +
                     "<h3>Spectrum</h3>" +
                     MeasuresTableHtml(rows, SpectrumColumns(), 2, kChipFigureKeys.size());
  html += NoSignalMeasuresHtml(contents.recording.signal);
  std::string notComputed;
  for (const MeasuresRow& row : rows) {
    notComputed += ShortNote(row);
    notComputed += BridgedNote(row, row.fromLines, "IHR lines");
    if (!contents.recording.signal.beats.empty())
      notComputed += BridgedNote(row, row.fromSignal, "signal");
    for (const std::string& note : row.fromLines.notComputed)
      notComputed += "<li>" + EscapeHtml(row.label) + " (IHR lines): " + EscapeHtml(note) + "</li>";
    // The signal's are said once above when it has no beats at all.
    if (contents.recording.signal.beats.empty()) continue;
    for (const std::string& note : row.fromSignal.notComputed)
      notComputed += "<li>" + EscapeHtml(row.label) + " (signal): " + EscapeHtml(note) + "</li>";
  }
  if (!notComputed.empty()) html += "<ul class=\"note\">" + notComputed + "</ul>";
  return html;
}

std::string SpectrumHtml(const ReportContents& contents, const PlottedSeries& plotted) {
  if (!contents.spectra) {
    std::string why = "not computed";
    const MeasuresRow& session = contents.rows.front();
    for (const std::string& note :
         (plotted.fromSignal ? session.fromSignal : session.fromLines).notComputed)
      if (note.starts_with("total power")) why = note.substr(note.find("not computed"));
    return "<p class=\"note missing\">Spectrum " + EscapeHtml(why) + ".</p>";
  }
  return SpectrumSvg(*contents.spectra);
}

// Which beats a plot is drawn from, for its caption.
std::string PlottedFromText(const PlottedSeries& plotted, const SignalBeats& signal) {
  if (!plotted.fromSignal)
    return "Drawn from the chip's IHR lines (whole beats a minute): the recording has no R "
           "peaks of the raw signal.";
  return signal.source == SignalBeatSource::kBeatsText
             ? "Drawn from the R peaks of the raw signal (beats.txt)."
             : "Drawn from the R peaks of the raw signal (found in signal.edf).";
}

std::string_view GroupName(MeasureGroup group) {
  switch (group) {
    case MeasureGroup::kCounts:
      return "Beats";
    case MeasureGroup::kTimeDomain:
      return "Time domain";
    case MeasureGroup::kWelch:
      return "Frequency domain, Welch's spectrum";
    case MeasureGroup::kAutoregressive:
      return "Frequency domain, autoregressive spectrum (Burg, order 16)";
    case MeasureGroup::kNonlinear:
      return "Nonlinear";
    case MeasureGroup::kCoverage:
      return "Coverage";
  }
  return "";
}

std::string ValueCell(const MeasureColumn& column, const analysis::Measures& measures, bool shown) {
  return "<td>" + (shown ? Fixed(column.value(measures), column.digits) : "\u2014") + "</td>";
}

std::string ShareCell(const analysis::CorrectionShare& share) {
  const std::optional<double> percent = share.Percent();
  return "<td>" +
         (percent ? std::to_string(share.corrected) + " (" + Fixed(percent, 1) + " %)"
                  : std::string("\u2014")) +
         "</td>";
}

// The session's every measure, a row each, of both series as found and as corrected.
std::string SessionMeasuresHtml(const MeasuresRow& session, bool signalHasBeats) {
  std::string html =
      "<table class=\"session-measures\"><thead><tr><th rowspan=\"2\">Measure</th>"
      "<th colspan=\"2\">from the chip's IHR lines</th><th colspan=\"2\" class=\"signal\">from "
      "the signal's R peaks</th></tr><tr><th>as found</th><th>corrected</th><th "
      "class=\"signal\">as found</th><th class=\"signal\">corrected</th></tr></thead><tbody>";
  std::optional<MeasureGroup> group;
  for (const MeasureColumn& column : MeasureColumns()) {
    if (group != column.group) {
      group = column.group;
      html += "<tr class=\"group\"><th colspan=\"5\">" + std::string(GroupName(column.group)) +
              "</th></tr>";
    }
    html += "<tr><th scope=\"row\">" + EscapeHtml(column.label) + "</th>";
    html += ValueCell(column, session.fromLines.measures, true);
    html += ValueCell(column, session.linesCorrected.measures.measures, true);
    html += ValueCell(column, session.fromSignal.measures, signalHasBeats);
    html += ValueCell(column, session.signalCorrected.measures.measures, signalHasBeats);
    html += "</tr>";
  }
  html +=
      "<tr class=\"group\"><th colspan=\"5\">Artifact correction</th></tr>"
      "<tr><th scope=\"row\">Corrected beats</th><td></td>" +
      ShareCell(session.linesCorrected.share) + "<td></td>" +
      (signalHasBeats ? ShareCell(session.signalCorrected.share) : "<td>\u2014</td>") + "</tr>";
  return html + "</tbody></table>";
}

// The artifacts of the plotted series, by segment and kind.
// What the correction changes, measure by measure, beside each segment's corrections.
constexpr std::array<std::string_view, 3> kCorrectionEffects = {"sdnn_ms", "rmssd_ms", "lf_hf"};

const MeasureColumn& ColumnNamed(std::string_view name) {
  const std::span<const MeasureColumn> columns = MeasureColumns();
  return *std::find_if(columns.begin(), columns.end(),
                       [name](const MeasureColumn& column) { return column.name == name; });
}

// The artifacts of the plotted series, by segment and kind, and what correcting them does to
// a few measures.
std::string ArtifactsHtml(std::span<const MeasuresRow> rows, bool fromSignal) {
  std::string html =
      "<table class=\"measures\"><thead><tr><th class=\"group\" rowspan=\"2\">Segment</th>"
      "<th rowspan=\"2\">beats</th><th rowspan=\"2\">corrected</th><th "
      "rowspan=\"2\">ectopic</th><th rowspan=\"2\">missed</th><th rowspan=\"2\">extra</th><th "
      "rowspan=\"2\">long or short</th><th rowspan=\"2\">gaps left</th>";
  for (const std::string_view name : kCorrectionEffects)
    html += "<th colspan=\"2\">" + EscapeHtml(ColumnNamed(name).label) + "</th>";
  html += "</tr><tr>";
  for (std::size_t k = 0; k < kCorrectionEffects.size(); ++k)
    html += "<th>as found</th><th>corrected</th>";
  html += "</tr></thead><tbody>";
  for (const MeasuresRow& row : rows) {
    const CorrectedMeasures& corrected = fromSignal ? row.signalCorrected : row.linesCorrected;
    const analysis::Measures& found = (fromSignal ? row.fromSignal : row.fromLines).measures;
    const analysis::CorrectionShare& share = corrected.share;
    const analysis::ArtifactCounts& counts = share.counts;
    html += row.session ? "<tr class=\"session\">" : "<tr>";
    html += "<td>" + EscapeHtml(row.label) + "</td><td>" + std::to_string(share.beats) + "</td>" +
            ShareCell(share);
    for (const int count : {counts.ectopic, counts.missed, counts.extra, counts.longShort})
      html += "<td>" + std::to_string(count) + "</td>";
    html += "<td>" + (row.session ? std::to_string(counts.gaps) : std::string("\u2014")) + "</td>";
    for (const std::string_view name : kCorrectionEffects) {
      const MeasureColumn& column = ColumnNamed(name);
      html += ValueCell(column, found, true) + ValueCell(column, corrected.measures.measures, true);
    }
    html += "</tr>";
  }
  return html + "</tbody></table>";
}

std::optional<PoincareEllipse> EllipseOf(const analysis::Measures& measures) {
  const analysis::Nonlinear& nonlinear = measures.nonlinear;
  if (!measures.time.meanRrMs || !nonlinear.sd1Ms || !nonlinear.sd2Ms) return std::nullopt;
  return PoincareEllipse{*measures.time.meanRrMs, *nonlinear.sd1Ms, *nonlinear.sd2Ms};
}

}  // namespace

PlottedSeries PlottedSeriesOf(const Recording& recording, const ReportAnalyses& analyses) {
  if (recording.signal.beats.empty())
    return {recording.beats, analyses.lines, analyses.linesCorrected, false};
  return {recording.signal.beats, analyses.signal, analyses.signalCorrected, true};
}

std::string HtmlReport(const ReportContents& contents) {
  const Recording& recording = contents.recording;
  const std::vector<analysis::BeatVerdict>& verdicts = contents.analyses.lines.verdicts;
  const PlottedSeries plotted = PlottedSeriesOf(recording, contents.analyses);
  const std::string plottedFrom = EscapeHtml(PlottedFromText(plotted, recording.signal));
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  html +=
      "<title>HRV report " + EscapeHtml(record::PathText(recording.folder.filename())) + "</title>";
  html += "<style>" + std::string(kPageStyle) + std::string(kStyle) + "</style></head><body>";
  html += "<h1>Heart-rate variability report</h1>";
  html += "<section><h2>Session</h2>" + FactsHtml(recording) + "</section>";
  html += "<section><h2>Commands and port</h2>" + EventsHtml(recording) + "</section>";
  html += "<section><h2>Intervals and files</h2>" + NotesHtml(contents) + "</section>";
  html += "<section><h2>Trends</h2><figure>" + TrendsSvg(recording) +
          "<figcaption>The chip's lines as it sent them, over the session (minutes:seconds); "
          "dashed marks: commands sent and the port's events.</figcaption></figure></section>";
  html +=
      "<section><h2>Tachogram</h2><figure>" +
      TachogramSvg(plotted.beats, plotted.analysis.verdicts, recording.lengthSeconds,
                   {plotted.corrected.correction.beats, plotted.corrected.correction.corrections}) +
      "<figcaption>RR intervals in ms, each at its beat's time, as found; red \u00d7: left "
      "out; red \u25b2 or \u25bc on an edge: left out and beyond the scale; blue \u25cb: a "
      "beat the artifact correction made or changed, at its corrected interval. " +
      plottedFrom + "</figcaption></figure></section>";
  html += "<section><h2>Tachograms of the chip and of the signal</h2><figure>" +
          OverlaidTachogramSvg(
              {recording.beats, verdicts, kLinesColour, 1.8, "chip's RR (IHR lines)", kCrossMark},
              {recording.signal.beats, contents.analyses.signal.verdicts, kSignalColour, 1,
               SignalLegend(recording.signal), kPlusMark},
              recording.lengthSeconds) +
          "<figcaption>The chip's RR intervals (black) and the intervals between the R peaks "
          "of the raw signal (orange), each at its beat's time; red marks: left out."
          "</figcaption></figure></section>";
  html +=
      "<section class=\"pair\"><figure><h2>Poincar\u00e9 plot</h2>" +
      PoincareSvg(plotted.beats, plotted.analysis.verdicts, EllipseOf(plotted.analysis.session)) +
      "<figcaption>Each kept interval against the next, as found; the blue ellipse's "
      "semi-axes are SD2 along the dashed line of identity and SD1 across it. " +
      plottedFrom +
      "</figcaption></figure>"
      "<figure><h2>RR spectrum</h2>" +
      SpectrumHtml(contents, plotted) +
      "<figcaption>Welch's density (black) and Burg's autoregressive density (blue) of the "
      "session; VLF 0.0033\u20130.04 Hz, LF 0.04\u20130.15 Hz, HF 0.15\u20130.4 Hz. " +
      EscapeHtml(analysis::kWindowingText) + " " + plottedFrom +
      "</figcaption>"
      "</figure></section>";
  html += "<section><h2>Session measures</h2>" +
          SessionMeasuresHtml(contents.rows.front(), !recording.signal.beats.empty()) +
          "<p class=\"note\">As found: the kept intervals, the left-out ones excluded. "
          "Corrected: ectopic, missed, extra, long and short beats found by Lipponen and "
          "Tarvainen's method (2019) and corrected by interpolation, a missed beat put back, an "
          "extra one taken out; the recording's files are never changed.</p></section>";
  html += "<section><h2>Artifacts corrected</h2>" +
          ArtifactsHtml(contents.rows, plotted.fromSignal) + "<p class=\"note\">" +
          (plotted.fromSignal ? "Of the signal's R peaks. " : "Of the chip's IHR lines. ") +
          "Gaps longer than 10 s are left as gaps.</p></section>";
  html += "<section><h2>Measures by segment</h2>" + MeasuresHtml(contents) +
          "<p class=\"note\">Segments of five minutes from the start of the recording. The "
          "chip's own figures are its last lines in the segment, as it sent them: its protocol "
          "gives them no unit. measures.csv holds every measure of every segment, of both "
          "series, as found and corrected.</p></section>";
  return html + "</body></html>\n";
}

}  // namespace tamrin::report
