#include "report/Plots.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "analysis/BandPower.h"
#include "record/EdfAnnotations.h"
#include "report/Html.h"
#include "report/MeasuresTable.h"
#include "report/Svg.h"

namespace tamrin::report {

namespace {

using analysis::BeatVerdict;

constexpr double kWidth = 1000;
constexpr double kLeft = 64;
constexpr double kRight = 34;  // room for the last time label, centred on the edge

std::string SvgOpen(double width, double height, std::string_view title) {
  return "<svg viewBox=\"0 0 " + Coordinate(width) + " " + Coordinate(height) +
         "\" role=\"img\"><title>" + EscapeHtml(title) + "</title>";
}

std::string TimeLabel(double seconds) {
  return ClockText(seconds);
}

std::string NumberLabel(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

struct Trend {
  std::string_view key;
  std::string_view colour;
};

struct Strip {
  std::vector<Trend> trends;
};

const std::array<Strip, 7> kStrips = {{
    {{{"IHR", "#000000"}, {"HR", "#1a9641"}}},
    {{{"SD", "#d7191c"}}},
    {{{"HF", "#2b5fd9"}}},
    {{{"LF", "#c26a00"}}},
    {{{"TP", "#7b3294"}}},
    {{{"VL", "#8c510a"}}},
    {{{"WL", "#4d4d4d"}}},
}};

std::vector<Point> TrendPoints(const Recording& recording, std::string_view key) {
  std::vector<Point> points;
  const std::size_t trend = static_cast<std::size_t>(
      std::find(kTrendKeys.begin(), kTrendKeys.end(), key) - kTrendKeys.begin());
  if (trend == kTrendKeys.size()) return points;
  // Each value of a short series; of a long one, each run's first, lowest, highest and
  // last, which the polyline draws as a vertical run: no peak or dip is lost.
  const std::vector<TrendPoint> kept = recording.reports.trends[trend].Points();
  points.reserve(kept.size());
  for (const TrendPoint& p : kept)
    points.push_back({p.seconds, p.value});
  return points;
}

constexpr double kCommandBand = 64;
constexpr std::size_t kMarkNameBytes = 18;  // above the strips, for the commands' names
constexpr double kStripHeight = 78;
constexpr double kStripGap = 14;

std::string StripSvg(const Recording& recording, const Strip& strip, double top, bool last,
                     Range time) {
  std::vector<std::vector<Point>> series;
  std::vector<double> values;
  for (const Trend& trend : strip.trends) {
    series.push_back(TrendPoints(recording, trend.key));
    for (const Point& p : series.back())
      values.push_back(p.y);
  }
  const PlotFrame frame(kLeft, top, kWidth - kLeft - kRight, kStripHeight, time,
                        PaddedRange(values, 2));
  // A strip with nothing sent shows no scale: there is nothing to read on it.
  const std::vector<double> yTicks =
      values.empty() ? std::vector<double>() : NiceTicks(frame.YRange(), 3);
  std::string svg =
      FrameSvg(frame, TimeTicks(time, 10), yTicks,
               last ? std::function<std::string(double)>(TimeLabel) : nullptr, NumberLabel);
  double legend = frame.Left() + 6;
  for (std::size_t t = 0; t < strip.trends.size(); ++t) {
    const Trend& trend = strip.trends[t];
    svg += PolylineSvg(frame, series[t], trend.colour, 1.2);
    svg += "<text x=\"" + Coordinate(legend) + "\" y=\"" + Coordinate(top + 12) +
           "\" class=\"legend\" fill=\"" + std::string(trend.colour) + "\">" +
           EscapeHtml(trend.key) + (series[t].empty() ? " (none sent)" : "") + "</text>";
    legend += series[t].empty() ? 90 : 36;
  }
  return svg;
}

// An interval the scale does not reach (an interval of 40 s after a dropout) is drawn on the
// frame's edge, where a plain mark would read as the edge's value.
bool BeyondScale(const PlotFrame& frame, double rrMs) {
  return !(rrMs >= frame.YRange().low && rrMs <= frame.YRange().high);
}

// A filled arrowhead on the edge, pointing the way the value lies.
std::string EdgeArrowSvg(double x, double y, bool above) {
  const double base = above ? y + 7 : y - 7;
  return "<path class=\"beyond\" d=\"M" + Coordinate(x - 4) + "," + Coordinate(base) + "L" +
         Coordinate(x) + "," + Coordinate(y) + "L" + Coordinate(x + 4) + "," + Coordinate(base) +
         "Z\"/>";
}

// The kept intervals as a line, one mark per spot of the drawing for the left-out ones: a
// burst of artefacts draws as its outline.
std::string SeriesSvg(const PlotFrame& frame, const TachogramSeries& series) {
  std::vector<Point> kept;
  for (std::size_t i = 0; i < series.beats.size(); ++i) {
    if (series.verdicts[i] == BeatVerdict::Kept)
      kept.push_back({series.beats[i].timeSeconds, series.beats[i].rrMs});
  }
  std::string svg = PolylineSvg(frame, kept, series.colour, series.lineWidth);
  const Range time = frame.XRange();
  std::set<std::pair<long, long>> marked;
  std::string marks;
  for (std::size_t i = 0; i < series.beats.size(); ++i) {
    const analysis::Beat& beat = series.beats[i];
    if (series.verdicts[i] == BeatVerdict::Kept || !std::isfinite(beat.timeSeconds) ||
        std::isnan(beat.rrMs))
      continue;
    const double x = frame.X(std::clamp(beat.timeSeconds, time.low, time.high));
    const double y = frame.Y(beat.rrMs);
    if (!marked.insert({std::lround(x / 2), std::lround(y / 2)}).second) continue;
    marks += BeyondScale(frame, beat.rrMs)
                 ? EdgeArrowSvg(x, y, beat.rrMs > frame.YRange().high)
                 : "<path d=\"M" + Coordinate(x - 3) + "," + Coordinate(y - 3) +
                       std::string(series.leftOutMark) + "\"/>";
  }
  return svg + "<g class=\"left-out\">" + marks + "</g>";
}

// The series' legends in a row above the frame, each with its mark of a left-out interval.
std::string LegendSvg(const PlotFrame& frame, std::span<const TachogramSeries> series) {
  std::string svg;
  double x = frame.Left();
  for (const TachogramSeries& one : series) {
    if (one.legend.empty()) continue;
    svg += "<line x1=\"" + Coordinate(x) + "\" y1=\"9\" x2=\"" + Coordinate(x + 18) +
           "\" y2=\"9\" stroke=\"" + std::string(one.colour) + "\" stroke-width=\"2.5\"/>";
    svg += "<text x=\"" + Coordinate(x + 22) + "\" y=\"13\" class=\"legend\" fill=\"" +
           std::string(one.colour) + "\">" + EscapeHtml(one.legend) + "</text>";
    x += 30 + 7.2 * static_cast<double>(one.legend.size());
    svg += "<g class=\"left-out\"><path d=\"M" + Coordinate(x) + ",6" +
           std::string(one.leftOutMark) + "\"/></g>";
    svg += TextSvg(x + 10, 13, "left out", "start", "tick");
    x += 90;
  }
  return svg;
}

// overlay: drawn over the series in their frame, when given.
std::string TachogramOf(std::span<const TachogramSeries> series, double lengthSeconds,
                        std::string_view title,
                        const std::function<std::string(const PlotFrame&)>& overlay = nullptr) {
  std::vector<double> values;
  bool legends = false;
  for (const TachogramSeries& one : series) {
    legends = legends || !one.legend.empty();
    for (std::size_t i = 0; i < one.beats.size(); ++i)
      if (one.verdicts[i] == BeatVerdict::Kept) values.push_back(one.beats[i].rrMs);
  }
  const double top = legends ? 26 : 10;
  const double height = top + 230;
  const Range time{0, std::max(lengthSeconds, 1.0)};
  const PlotFrame frame(kLeft, top, kWidth - kLeft - kRight, height - top - 30, time,
                        PaddedRange(values, 50));
  std::string svg = SvgOpen(kWidth, height, title);
  svg += FrameSvg(frame, TimeTicks(time, 10), NiceTicks(frame.YRange(), 5), TimeLabel, NumberLabel);
  for (const TachogramSeries& one : series)
    svg += SeriesSvg(frame, one);
  if (overlay) svg += overlay(frame);
  svg += LegendSvg(frame, series);
  svg += TextSvg(frame.Left() - 4, frame.Top() - 1, "ms", "end", "tick");
  return svg + "</svg>";
}

// What fits above a command's mark; the table of events has the whole text.
std::string MarkName(std::string_view event) {
  for (const std::string_view portEvent : {"Port opened", "Port open"})
    if (event.starts_with(portEvent)) return std::string(portEvent);
  return record::CutUtf8(event, kMarkNameBytes);
}

// A ring at each corrected beat's corrected interval, one per spot of the drawing.
std::string CorrectedMarksSvg(const PlotFrame& frame, const CorrectedBeats& corrected) {
  std::set<std::pair<long, long>> marked;
  std::string svg = "<g class=\"corrected\">";
  for (const analysis::BeatCorrection& correction : corrected.corrections) {
    if (correction.index >= corrected.beats.size()) continue;
    const analysis::Beat& beat = corrected.beats[correction.index];
    if (!std::isfinite(beat.timeSeconds) || !std::isfinite(beat.rrMs)) continue;
    const double x = frame.X(std::clamp(beat.timeSeconds, frame.XRange().low, frame.XRange().high));
    const double y = frame.Y(beat.rrMs);
    if (!marked.insert({std::lround(x / 2), std::lround(y / 2)}).second) continue;
    svg += "<circle cx=\"" + Coordinate(x) + "\" cy=\"" + Coordinate(y) + "\" r=\"3.5\"/>";
  }
  return svg + "</g>";
}

// Both axes share one scale, so the ellipse turns by the drawing's 45 degrees; SVG's y runs
// down, hence -45.
std::string EllipseSvg(const PlotFrame& frame, const PoincareEllipse& ellipse) {
  const double unit = frame.Width() / (frame.XRange().high - frame.XRange().low);
  const std::string cx = Coordinate(frame.X(ellipse.meanRrMs));
  const std::string cy = Coordinate(frame.Y(ellipse.meanRrMs));
  return "<ellipse class=\"sd-ellipse\" cx=\"" + cx + "\" cy=\"" + cy + "\" rx=\"" +
         Coordinate(ellipse.sd2Ms * unit) + "\" ry=\"" + Coordinate(ellipse.sd1Ms * unit) +
         "\" transform=\"rotate(-45 " + cx + " " + cy + ")\"/>";
}

// A density's points up to the drawing's edge, and their values into values.
std::vector<Point> DensityPoints(const analysis::Spectrum& spectrum, double shownHz,
                                 std::vector<double>& values) {
  std::vector<Point> points;
  for (std::size_t bin = 0; bin < spectrum.density.size(); ++bin) {
    const double hz = spectrum.FrequencyHz(bin);
    if (hz > shownHz) break;
    points.push_back({hz, spectrum.density[bin]});
    values.push_back(spectrum.density[bin]);
  }
  return points;
}

}  // namespace

std::string TrendsSvg(const Recording& recording) {
  const double height =
      kCommandBand + static_cast<double>(kStrips.size()) * (kStripHeight + kStripGap) + 14;
  const Range time{0, std::max(recording.lengthSeconds, 1.0)};
  std::string svg = SvgOpen(kWidth, height, "The chip's lines over the session");
  for (std::size_t s = 0; s < kStrips.size(); ++s) {
    svg += StripSvg(recording, kStrips[s],
                    kCommandBand + static_cast<double>(s) * (kStripHeight + kStripGap),
                    s + 1 == kStrips.size(), time);
  }
  const PlotFrame frame(kLeft, 0, kWidth - kLeft - kRight, 1, time, {0, 1});
  const double bottom =
      kCommandBand + static_cast<double>(kStrips.size()) * (kStripHeight + kStripGap) - kStripGap;
  double lastLabel = -1e9;
  svg += "<g class=\"commands\">";
  for (const EdfAnnotation& event : recording.events) {
    const double x = frame.X(event.onsetSeconds);
    svg += "<line x1=\"" + Coordinate(x) + "\" y1=\"" + Coordinate(kCommandBand - 4) + "\" x2=\"" +
           Coordinate(x) + "\" y2=\"" + Coordinate(bottom) + "\"/>";
    // Names closer than a line of text would overlap: the mark alone says there was one.
    if (x - lastLabel < 11) continue;
    lastLabel = x;
    svg += "<text class=\"command\" transform=\"translate(" + Coordinate(x + 3) + " " +
           Coordinate(kCommandBand - 6) + ") rotate(-60)\">" + EscapeHtml(MarkName(event.text)) +
           "</text>";
  }
  return svg + "</g></svg>";
}

std::string TachogramSvg(std::span<const analysis::Beat> beats,
                         std::span<const BeatVerdict> verdicts, double lengthSeconds,
                         const CorrectedBeats& corrected) {
  const std::array<TachogramSeries, 1> series = {
      TachogramSeries{beats, verdicts, "#000000", 1, "", kCrossMark}};
  return TachogramOf(series, lengthSeconds, "Tachogram: the RR intervals over time",
                     [&](const PlotFrame& frame) { return CorrectedMarksSvg(frame, corrected); });
}

std::string OverlaidTachogramSvg(const TachogramSeries& first, const TachogramSeries& second,
                                 double lengthSeconds) {
  const std::array<TachogramSeries, 2> series = {first, second};
  return TachogramOf(series, lengthSeconds,
                     "Tachograms overlaid: the chip's RR intervals and the signal's");
}

std::string PoincareSvg(std::span<const analysis::Beat> beats,
                        std::span<const BeatVerdict> verdicts,
                        const std::optional<PoincareEllipse>& ellipse) {
  std::vector<Point> pairs;
  std::vector<double> values;
  for (std::size_t i = 0; i + 1 < beats.size(); ++i) {
    if (verdicts[i] != BeatVerdict::Kept || verdicts[i + 1] != BeatVerdict::Kept) continue;
    pairs.push_back({beats[i].rrMs, beats[i + 1].rrMs});
    values.push_back(beats[i].rrMs);
    values.push_back(beats[i + 1].rrMs);
  }
  const double size = 460;
  const Range range = PaddedRange(values, 100);
  const PlotFrame frame(60, 10, size - 75, size - 75, range, range);
  std::string svg = SvgOpen(size, size, "Poincar\u00e9 plot: each RR interval against the next");
  const std::vector<double> ticks = NiceTicks(range, 5);
  svg += FrameSvg(frame, ticks, ticks, NumberLabel, NumberLabel);
  svg += "<line class=\"identity\" x1=\"" + Coordinate(frame.X(range.low)) + "\" y1=\"" +
         Coordinate(frame.Y(range.low)) + "\" x2=\"" + Coordinate(frame.X(range.high)) +
         "\" y2=\"" + Coordinate(frame.Y(range.high)) + "\"/>";
  std::set<std::pair<long, long>> drawn;
  svg += "<g class=\"dots\">";
  for (const Point& p : pairs) {
    const double x = frame.X(p.x), y = frame.Y(p.y);
    if (!drawn.insert({std::lround(x), std::lround(y)}).second) continue;
    svg += "<circle cx=\"" + Coordinate(x) + "\" cy=\"" + Coordinate(y) + "\" r=\"2\"/>";
  }
  svg += "</g>";
  if (ellipse) svg += EllipseSvg(frame, *ellipse);
  svg += TextSvg(frame.Left() + frame.Width() / 2, size - 22, "RRn (ms)", "middle", "axis");
  svg += "<text class=\"axis\" text-anchor=\"middle\" transform=\"translate(14 " +
         Coordinate(frame.Top() + frame.Width() / 2) + ") rotate(-90)\">RRn+1 (ms)</text>";
  return svg + "</svg>";
}

std::string SpectrumSvg(const DrawnSpectra& spectra) {
  constexpr double kShownHz = 0.5;
  std::vector<double> values = {0};
  const std::vector<Point> points = DensityPoints(spectra.welch, kShownHz, values);
  std::vector<double> burgValues = {0};
  const std::vector<Point> burg = DensityPoints(spectra.autoregressive, kShownHz, burgValues);
  // Burg's lines can be far narrower and taller than Welch's: the scale follows Welch's,
  // and a much taller line runs off the top.
  const double welchTop = *std::max_element(values.begin(), values.end());
  const double burgTop = *std::max_element(burgValues.begin(), burgValues.end());
  values.push_back(std::min(burgTop, 2 * welchTop));
  const double width = 520, height = 460;
  const double top = *std::max_element(values.begin(), values.end());
  const PlotFrame frame(70, 10, width - 85, height - 75, {0, kShownHz},
                        {0, top > 0 ? top * 1.08 : 1});
  std::string svg =
      SvgOpen(width, height, "RR spectrum: Welch's and Burg's densities, bands shaded");
  struct Shade {
    analysis::Band band;
    std::string_view name;
    std::string_view cssClass;
  };
  for (const Shade& shade :
       {Shade{analysis::kVeryLowBand, "VLF", "vlf"}, Shade{analysis::kLowBand, "LF", "lf"},
        Shade{analysis::kHighBand, "HF", "hf"}}) {
    const double x = frame.X(shade.band.lowHz);
    svg += "<rect class=\"" + std::string(shade.cssClass) + "\" x=\"" + Coordinate(x) + "\" y=\"" +
           Coordinate(frame.Top()) + "\" width=\"" + Coordinate(frame.X(shade.band.highHz) - x) +
           "\" height=\"" + Coordinate(frame.Bottom() - frame.Top()) + "\"/>";
    svg += TextSvg((x + frame.X(shade.band.highHz)) / 2, frame.Top() + 14, shade.name, "middle",
                   "band");
  }
  svg += FrameSvg(frame, NiceTicks(frame.XRange(), 5), NiceTicks(frame.YRange(), 5), NumberLabel,
                  NumberLabel);
  svg += PolylineSvg(frame, points, "#000000", 1.3);
  svg += PolylineSvg(frame, burg, "#2b5fd9", 1.2);
  svg += TextSvg(frame.Left() + frame.Width() / 2, height - 22, "frequency (Hz)", "middle", "axis");
  svg += "<text class=\"axis\" text-anchor=\"middle\" transform=\"translate(14 " +
         Coordinate(frame.Top() + (frame.Bottom() - frame.Top()) / 2) +
         ") rotate(-90)\">density (ms\u00b2/Hz)</text>";
  return svg + "</svg>";
}

}  // namespace tamrin::report
