#include "report/Svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "report/Html.h"

namespace tamrin::report {

namespace {

// Never more than this many ticks, nor a tick that adding the step cannot move on from.
constexpr int kMostTicks = 60;

std::vector<double> TicksEvery(Range range, double step) {
  std::vector<double> ticks;
  if (!std::isfinite(step) || !(step > 0)) return ticks;
  const double first = std::ceil(range.low / step);
  for (int k = 0; k < kMostTicks; ++k) {
    const double tick = (first + k) * step;
    if (!(tick <= range.high)) break;
    ticks.push_back(std::abs(tick) < step * 1e-9 ? 0 : tick);
  }
  return ticks;
}

}  // namespace

Range PaddedRange(std::span<const double> values, double minimumSpan) {
  if (values.empty()) return {0, 1};
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  double span = *high - *low;
  double middle = (*high + *low) / 2;
  span = std::max(span * 1.1, minimumSpan);
  return {middle - span / 2, middle + span / 2};
}

std::vector<double> NiceTicks(Range range, int count) {
  const double span = range.high - range.low;
  if (!(span > 0) || count < 1) return {};
  const double rough = span / count;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  double step = power;
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * power;
    if (step >= rough) break;
  }
  return TicksEvery(range, step);
}

std::vector<double> TimeTicks(Range seconds, int count) {
  constexpr std::array<double, 14> kSteps = {1,   2,   5,   10,  15,   30,   60,
                                             120, 300, 600, 900, 1800, 3600, 7200};
  const double rough = (seconds.high - seconds.low) / std::max(count, 1);
  double step = kSteps.back();
  for (const double candidate : kSteps) {
    if (candidate >= rough) {
      step = candidate;
      break;
    }
  }
  if (rough > kSteps.back()) step = std::ceil(rough / 3600) * 3600;
  return TicksEvery(seconds, step);
}

double PlotFrame::X(double x) const {
  return left_ + (x - x_.low) / (x_.high - x_.low) * width_;
}

double PlotFrame::Y(double y) const {
  const double at = top_ + height_ - (y - y_.low) / (y_.high - y_.low) * height_;
  return std::clamp(at, top_, top_ + height_);
}

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string TextSvg(double x, double y, std::string_view text, std::string_view anchor,
                    std::string_view cssClass) {
  return "<text x=\"" + Coordinate(x) + "\" y=\"" + Coordinate(y) + "\" text-anchor=\"" +
         std::string(anchor) + "\" class=\"" + std::string(cssClass) + "\">" + EscapeHtml(text) +
         "</text>";
}

std::string LineSvg(double x1, double y1, double x2, double y2) {
  return "<line x1=\"" + Coordinate(x1) + "\" y1=\"" + Coordinate(y1) + "\" x2=\"" +
         Coordinate(x2) + "\" y2=\"" + Coordinate(y2) + "\"/>";
}

std::string FrameSvg(const PlotFrame& frame, std::span<const double> xTicks,
                     std::span<const double> yTicks,
                     const std::function<std::string(double)>& xLabel,
                     const std::function<std::string(double)>& yLabel) {
  std::string svg = "<g class=\"grid\">";
  for (const double tick : xTicks)
    svg.append(LineSvg(frame.X(tick), frame.Top(), frame.X(tick), frame.Bottom()));
  for (const double tick : yTicks)
    svg.append(LineSvg(frame.Left(), frame.Y(tick), frame.Right(), frame.Y(tick)));
  svg += "</g><rect class=\"frame\" x=\"" + Coordinate(frame.Left()) + "\" y=\"" +
         Coordinate(frame.Top()) + "\" width=\"" + Coordinate(frame.Width()) + "\" height=\"" +
         Coordinate(frame.Bottom() - frame.Top()) + "\"/>";
  for (const double tick : yTicks)
    svg += TextSvg(frame.Left() - 4, frame.Y(tick) + 3.5, yLabel(tick), "end", "tick");
  if (xLabel) {
    for (const double tick : xTicks)
      svg += TextSvg(frame.X(tick), frame.Bottom() + 13, xLabel(tick), "middle", "tick");
  }
  return svg;
}

std::string PolylineSvg(const PlotFrame& frame, std::span<const Point> points,
                        std::string_view colour, double strokeWidth) {
  if (points.empty()) return "";
  std::string list;
  const auto add = [&](const Point& p) {
    if (!list.empty()) list.push_back(' ');
    list += Coordinate(frame.X(p.x)) + "," + Coordinate(frame.Y(p.y));
  };
  // The points of each column of the drawing: its first, lowest, highest and last.
  std::size_t i = 0;
  while (i < points.size()) {
    const long column = std::lround(frame.X(points[i].x));
    std::size_t end = i + 1;
    std::size_t lowest = i, highest = i;
    while (end < points.size() && std::lround(frame.X(points[end].x)) == column) {
      if (points[end].y < points[lowest].y) lowest = end;
      if (points[end].y > points[highest].y) highest = end;
      ++end;
    }
    std::array<std::size_t, 4> kept = {i, std::min(lowest, highest), std::max(lowest, highest),
                                       end - 1};
    std::size_t last = points.size();
    for (const std::size_t k : kept) {
      if (k != last) add(points[k]);
      last = k;
    }
    i = end;
  }
  return "<polyline fill=\"none\" stroke=\"" + std::string(colour) + "\" stroke-width=\"" +
         Coordinate(strokeWidth) + "\" stroke-linejoin=\"round\" points=\"" + list + "\"/>";
}

}  // namespace tamrin::report
