#include "report/HtmlReport.h"

#include "record/PathText.h"
#include "report/Html.h"
#include "report/Plots.h"

namespace tamrin::report {

namespace {

// One of the band powers, by name.
using BandMember = double analysis::BandPowers::*;

constexpr std::string_view kStyle = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: sans-serif; color: #111; margin: 1.5em auto; max-width: 1100px;
       padding: 0 1em; line-height: 1.35; }
h1 { font-size: 1.5em; margin: 0 0 .3em; }
h2 { font-size: 1.15em; margin: 1.2em 0 .4em; border-bottom: 1px solid #bbb; }
table { border-collapse: collapse; }
td, th { padding: .15em .5em; text-align: left; vertical-align: top; }
table.facts th { font-weight: normal; color: #555; }
table.events td:first-child, table.measures td { font-variant-numeric: tabular-nums; }
table.measures { font-size: .85em; width: 100%; }
table.measures th, table.measures td { border: 1px solid #ccc; text-align: right; }
table.measures td:first-child, table.measures th.group { text-align: left; }
table.measures td:first-child { white-space: nowrap; }
table.measures th.chip, table.measures td.chip { background: #f4f4f4; }
tr.session td { font-weight: bold; }
svg { display: block; width: 100%; height: auto; }
svg text { font-family: sans-serif; }
.grid line { stroke: #e3e3e3; stroke-width: 1; }
.frame { fill: none; stroke: #777; stroke-width: 1; }
.tick { font-size: 11px; fill: #444; }
.axis { font-size: 13px; fill: #222; }
.legend { font-size: 12px; font-weight: bold; }
.commands line { stroke: #666; stroke-width: .7; stroke-dasharray: 3 2; }
.command { font-size: 10px; fill: #333; }
.left-out path { stroke: #d7191c; stroke-width: 1.3; fill: none; }
.dots circle { fill: #000; fill-opacity: .55; }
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

std::string NotesHtml(const Recording& recording, const analysis::SessionAnalysis& analysis) {
  std::string html = "<ul class=\"note\">";
  const analysis::CleaningCounts& counts = analysis.session.cleaning;
  const int left = counts.Rejected();
  html += "<li>" + std::to_string(left) + (left == 1 ? " interval" : " intervals") +
          " left out of " + std::to_string(recording.beats.size()) + ": " +
          std::to_string(counts.outOfRange) + " outside 250\u20132500 ms, " +
          std::to_string(counts.jumps) + " more than 30 % from the median of the five before, " +
          std::to_string(counts.timeOutOfOrder) + " out of time order.</li>";
  for (const std::string& note : recording.notes)
    html += "<li>" + EscapeHtml(note) + "</li>";
  return html + "</ul>";
}

std::string Cell(std::optional<double> value, int decimals, std::string_view cssClass = "") {
  return "<td" + (cssClass.empty() ? "" : " class=\"" + std::string(cssClass) + "\"") + ">" +
         Fixed(value, decimals) + "</td>";
}

std::string MeasuresHtml(std::span<const MeasuresRow> rows) {
  std::string html =
      "<table class=\"measures\"><thead><tr><th class=\"group\" rowspan=\"2\">Segment</th>"
      "<th colspan=\"12\" class=\"group\">computed from the beats</th>"
      "<th colspan=\"7\" class=\"group chip\">the chip's own, last sent</th></tr><tr>"
      "<th>beats</th><th>left out</th><th>mean RR ms</th><th>SDNN ms</th><th>RMSSD ms</th>"
      "<th>pNN50 %</th><th>mean HR bpm</th><th>TP ms\u00b2</th><th>VLF ms\u00b2</th>"
      "<th>LF ms\u00b2</th><th>HF ms\u00b2</th><th>LF/HF</th>";
  for (const std::string_view key : kChipFigureKeys)
    html += "<th class=\"chip\">" + std::string(key) + "</th>";
  html += "</tr></thead><tbody>";
  std::string notComputed;
  for (const MeasuresRow& row : rows) {
    const analysis::TimeDomain& time = row.measures.time;
    const std::optional<analysis::BandPowers>& bands = row.measures.frequency;
    const auto band = [&](BandMember member) {
      return bands ? std::optional<double>((*bands).*member) : std::nullopt;
    };
    html += row.session ? "<tr class=\"session\">" : "<tr>";
    html += "<td>" + EscapeHtml(row.label) + "</td><td>" + std::to_string(time.beats) +
            "</td><td>" + std::to_string(row.measures.cleaning.Rejected()) + "</td>";
    html += Cell(time.meanRrMs, 1) + Cell(time.sdnnMs, 1) + Cell(time.rmssdMs, 1) +
            Cell(time.pnn50Percent, 1) + Cell(time.meanHrBpm, 1);
    html += Cell(band(&analysis::BandPowers::totalMs2), 0) +
            Cell(band(&analysis::BandPowers::veryLowMs2), 0) +
            Cell(band(&analysis::BandPowers::lowMs2), 0) +
            Cell(band(&analysis::BandPowers::highMs2), 0) +
            Cell(bands ? bands->lowToHighRatio : std::nullopt, 2);
    for (const std::optional<std::string>& value : row.chip)
      html += "<td class=\"chip\">" + (value ? EscapeHtml(*value) : "\u2014") + "</td>";
    html += "</tr>";
    for (const std::string& note : row.notComputed)
      notComputed += "<li>" + EscapeHtml(row.label) + ": " + EscapeHtml(note) + "</li>";
  }
  html += "</tbody></table>";
  if (!notComputed.empty()) html += "<ul class=\"note\">" + notComputed + "</ul>";
  return html;
}

std::string SpectrumHtml(const ReportContents& contents) {
  if (!contents.spectrum) {
    std::string why = "not computed";
    for (const std::string& note : contents.rows.front().notComputed)
      if (note.starts_with("total power")) why = note.substr(note.find("not computed"));
    return "<p class=\"note missing\">Spectrum " + EscapeHtml(why) + ".</p>";
  }
  return SpectrumSvg(*contents.spectrum);
}

}  // namespace

std::string HtmlReport(const ReportContents& contents) {
  const Recording& recording = contents.recording;
  const std::vector<analysis::BeatVerdict>& verdicts = contents.analysis.verdicts;
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">";
  html +=
      "<title>HRV report " + EscapeHtml(record::PathText(recording.folder.filename())) + "</title>";
  html += "<style>" + std::string(kStyle) + "</style></head><body>";
  html += "<h1>Heart-rate variability report</h1>";
  html += "<section><h2>Session</h2>" + FactsHtml(recording) + "</section>";
  html += "<section><h2>Commands and port</h2>" + EventsHtml(recording) + "</section>";
  html += "<section><h2>Intervals and files</h2>" + NotesHtml(recording, contents.analysis) +
          "</section>";
  html += "<section><h2>Trends</h2><figure>" + TrendsSvg(recording) +
          "<figcaption>The chip's lines as it sent them, over the session (minutes:seconds); "
          "dashed marks: commands sent and the port's events.</figcaption></figure></section>";
  html += "<section><h2>Tachogram</h2><figure>" +
          TachogramSvg(recording.beats, verdicts, recording.lengthSeconds) +
          "<figcaption>RR intervals in ms, each at its beat's time; red \u00d7: left out."
          "</figcaption></figure></section>";
  html += "<section class=\"pair\"><figure><h2>Poincar\u00e9 plot</h2>" +
          PoincareSvg(recording.beats, verdicts) +
          "<figcaption>Each kept interval against the next.</figcaption></figure>"
          "<figure><h2>RR spectrum</h2>" +
          SpectrumHtml(contents) +
          "<figcaption>Welch's density of the kept intervals resampled at 4 Hz; VLF "
          "0.0033\u20130.04 Hz, LF 0.04\u20130.15 Hz, HF 0.15\u20130.4 Hz.</figcaption>"
          "</figure></section>";
  html += "<section><h2>Measures</h2>" + MeasuresHtml(contents.rows) +
          "<p class=\"note\">Segments of five minutes from the start of the recording. The "
          "chip's own figures are its last lines in the segment, as it sent them: its protocol "
          "gives them no unit.</p></section>";
  return html + "</body></html>\n";
}

}  // namespace tamrin::report
