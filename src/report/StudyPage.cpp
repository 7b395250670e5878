#include "report/StudyPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "record/PathText.h"
#include "report/Html.h"
#include "report/MeasureColumns.h"
#include "report/MeasuresTable.h"
#include "report/Svg.h"

namespace tamrin::report {

namespace {

constexpr std::string_view kStyle = R"(
table.sessions { font-size: .85em; width: 100%; }
table.sessions th, table.sessions td { border: 1px solid #ccc; }
table.sessions td.number { text-align: right; font-variant-numeric: tabular-nums; }
.trends { display: grid; grid-template-columns: 1fr 1fr; gap: .5em 1.5em; }
figure { margin: 0; break-inside: avoid; }
figcaption { font-size: .8em; color: #444; }
.failed { color: #a11; }
p.note { font-size: .85em; color: #444; }
)";

// The signal's beats drawn orange, the IHR lines' black, as on each session's report.
constexpr std::string_view kSignalColour = "#e66101";
constexpr std::string_view kLinesColour = "#000000";

constexpr double kWidth = 540, kHeight = 190;
constexpr double kLeft = 62, kTop = 26, kPlotWidth = 460, kPlotHeight = 118;
// Sessions beyond this many share the x axis's labels, every so many.
constexpr std::size_t kMostXLabels = 10;

std::string SeriesName(const StudySession& session) {
  return FromSignal(session) ? "signal" : "IHR lines";
}

// A report's address from the study's page: its path within the study, each byte outside
// the plain ones as %XX, so that no name can end or redirect the address.
std::string ReportAddress(const StudySession& session, const std::filesystem::path& studyFolder) {
  const std::string path = SessionName(session.folder, studyFolder) + "/report.html";
  std::string address;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("-._~/").find(c) != std::string_view::npos;
    if (plain) {
      address += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      address += escaped;
    }
  }
  return address;
}

std::string Cell(const std::string& text, bool number) {
  return std::string(number ? "<td class=\"number\">" : "<td>") + text + "</td>";
}

std::string SessionsTable(const StudyContents& study) {
  std::string html =
      "<table class=\"sessions\"><tr><th>#</th><th>Recording</th><th>Start</th>"
      "<th>Length</th><th>Port</th><th>Beats from</th>";
  for (const MeasureColumn& column : MeasureColumns()) {
    if (column.place == MeasurePlace::kKey) html += "<th>" + EscapeHtml(column.label) + "</th>";
  }
  html += "</tr>";
  for (std::size_t i = 0; i < study.sessions.size(); ++i) {
    const StudySession& session = study.sessions[i];
    html += "<tr>" + Cell(std::to_string(i + 1), true);
    html += "<td><a href=\"" + EscapeHtml(ReportAddress(session, study.folder)) + "\">" +
            EscapeHtml(SessionName(session.folder, study.folder)) + "</a></td>";
    html += Cell(session.start.empty() ? "not known" : EscapeHtml(session.start), false);
    html += Cell(ClockText(session.lengthSeconds), true);
    html += Cell(session.port.empty() ? "none" : EscapeHtml(session.port), false);
    html += Cell(SeriesName(session), false);
    for (const MeasureColumn& column : MeasureColumns()) {
      if (column.place == MeasurePlace::kKey)
        html += Cell(Fixed(column.value(StudiedMeasures(session)), column.digits), true);
    }
    html += "</tr>";
  }
  return html + "</table>";
}

std::string FailuresHtml(const StudyContents& study) {
  if (study.failures.empty()) return "<p>Every recording was reported.</p>";
  std::string html = "<ul class=\"failed\">";
  for (const StudyFailure& failure : study.failures) {
    html += "<li>" + EscapeHtml(SessionName(failure.folder, study.folder)) + ": " +
            EscapeHtml(failure.reason) + "</li>";
  }
  return html + "</ul>";
}

// The x axis's label of a session: its number, and its date when known.
std::string XLabels(const PlotFrame& frame, const StudyContents& study) {
  const std::size_t count = study.sessions.size();
  const std::size_t every = std::max<std::size_t>(1, (count + kMostXLabels - 1) / kMostXLabels);
  std::string svg;
  for (std::size_t i = 0; i < count; i += every) {
    const double x = frame.X(static_cast<double>(i + 1));
    svg += TextSvg(x, frame.Bottom() + 13, std::to_string(i + 1), "middle", "tick");
    const std::string& start = study.sessions[i].start;
    if (!start.empty())
      svg += TextSvg(x, frame.Bottom() + 26, start.substr(5, 5), "middle", "tick");
  }
  return svg;
}

std::string Dot(const PlotFrame& frame, const Point& point, bool filled) {
  return "<circle cx=\"" + Coordinate(frame.X(point.x)) + "\" cy=\"" +
         Coordinate(frame.Y(point.y)) + "\" r=\"3.5\" fill=\"" +
         std::string(filled ? kSignalColour : "#ffffff") + "\" stroke=\"" +
         std::string(filled ? kSignalColour : kLinesColour) + "\" stroke-width=\"1.5\"/>";
}

struct TrendPoints {
  std::vector<Point> points;
  std::vector<bool> fromSignal;
};

TrendPoints PointsOf(const StudyContents& study, const MeasureColumn& column) {
  TrendPoints trend;
  for (std::size_t i = 0; i < study.sessions.size(); ++i) {
    const std::optional<double> value = column.value(StudiedMeasures(study.sessions[i]));
    if (!value) continue;
    trend.points.push_back({static_cast<double>(i + 1), *value});
    trend.fromSignal.push_back(FromSignal(study.sessions[i]));
  }
  return trend;
}

std::string TrendSvg(const StudyContents& study, const MeasureColumn& column,
                     const TrendPoints& trend) {
  std::vector<double> values;
  for (const Point& point : trend.points)
    values.push_back(point.y);
  const Range x{0.5, static_cast<double>(study.sessions.size()) + 0.5};
  const PlotFrame frame(kLeft, kTop, kPlotWidth, kPlotHeight, x, PaddedRange(values, 1));
  const std::vector<double> yTicks = NiceTicks(frame.YRange(), 4);
  // Enough decimals that neighbouring ticks differ: VLF of 2.1 and 2.4 ms² are not "2, 2".
  int digits = column.digits;
  if (yTicks.size() >= 2)
    digits = std::max(digits, static_cast<int>(std::ceil(-std::log10(yTicks[1] - yTicks[0]))));
  digits = std::clamp(digits, 0, 6);
  std::string svg = "<svg viewBox=\"0 0 " + Coordinate(kWidth) + " " + Coordinate(kHeight) +
                    "\" role=\"img\"><title>" + EscapeHtml(column.label) +
                    " across sessions</title>";
  svg += FrameSvg(frame, {}, yTicks, {}, [digits](double v) { return Fixed(v, digits); });
  svg += TextSvg(kLeft, 16, column.label, "start", "axis");
  svg += XLabels(frame, study);
  svg += PolylineSvg(frame, trend.points, "#888888", 1);
  for (std::size_t i = 0; i < trend.points.size(); ++i)
    svg += Dot(frame, trend.points[i], trend.fromSignal[i]);
  return svg + "</svg>";
}

std::string TrendCaption(const StudyContents& study, const TrendPoints& trend) {
  const auto signal =
      static_cast<std::size_t>(std::count(trend.fromSignal.begin(), trend.fromSignal.end(), true));
  const std::size_t lines = trend.points.size() - signal;
  const std::size_t missing = study.sessions.size() - trend.points.size();
  if (trend.points.empty()) return "Not computed in any session.";
  std::string caption;
  if (lines == 0) {
    caption = "All from the signal's R peaks (filled).";
  } else if (signal == 0) {
    caption = "All from the chip's IHR lines (open).";
  } else {
    caption = std::to_string(signal) + " from the signal's R peaks (filled), " +
              std::to_string(lines) + " from the chip's IHR lines (open).";
  }
  if (missing > 0) caption += " Not computed in " + std::to_string(missing) + " of the sessions.";
  return caption;
}

std::string TrendsHtml(const StudyContents& study) {
  std::string html = "<div class=\"trends\">";
  for (const MeasureColumn& column : MeasureColumns()) {
    if (column.place == MeasurePlace::kCsv) continue;
    const TrendPoints trend = PointsOf(study, column);
    html += "<figure>" + TrendSvg(study, column, trend) + "<figcaption>" +
            TrendCaption(study, trend) + "</figcaption></figure>";
  }
  return html + "</div>";
}

}  // namespace

std::string StudyHtml(const StudyContents& study) {
  const std::string folder = EscapeHtml(record::PathText(study.folder));
  std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Study of " +
      std::to_string(study.sessions.size()) + " sessions: " + folder + "</title>";
  html += "<style>" + std::string(kPageStyle) + std::string(kStyle) + "</style></head><body>";
  html += "<h1>Heart-rate variability: " + std::to_string(study.sessions.size()) +
          " sessions side by side</h1><p>" + folder + "</p>";
  html += "<section><h2>Sessions</h2>" + SessionsTable(study) +
          "<p class=\"note\">In the order of their start (signal.edf's), then by folder. Each "
          "session's measures are of its whole length, from the R peaks found in its raw "
          "signal when it has them, else from the chip's IHR lines; study.csv holds both and "
          "every measure. Each name opens the session's report.</p></section>";
  html += "<section><h2>Recordings not reported</h2>" + FailuresHtml(study) + "</section>";
  html += "<section><h2>Trends across sessions</h2>" + TrendsHtml(study) +
          "<p class=\"note\">One point per session, numbered in their order and dated "
          "(month-day) below; filled orange: from the signal's R peaks, open black: from the "
          "chip's IHR lines.</p></section>";
  return html + "</body></html>";
}

}  // namespace tamrin::report
