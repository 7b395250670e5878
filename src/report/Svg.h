#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamrin::report {

struct Range {
  double low = 0;
  double high = 1;
};

struct Point {
  double x = 0;
  double y = 0;
};

// The data's range, widened a little so that no point lies on the frame, and to a span of
// at least minimumSpan around a constant series; {0, 1} when there are no values.
Range PaddedRange(std::span<const double> values, double minimumSpan);

// Ticks at 1, 2 or 5 times a power of ten, about count of them, inside the range.
std::vector<double> NiceTicks(Range range, int count);
// Ticks for a time axis in seconds, at whole seconds, minutes or hours.
std::vector<double> TimeTicks(Range seconds, int count);

// A rectangle of an SVG drawing that shows data: x and y of the data to the drawing's units.
class PlotFrame {
 public:
  PlotFrame(double left, double top, double width, double height, Range x, Range y)
      : left_(left), top_(top), width_(width), height_(height), x_(x), y_(y) {}

  double X(double x) const;
  double Y(double y) const;  // clamped to the frame, so that an outlier marks its edge
  double Left() const { return left_; }
  double Top() const { return top_; }
  double Right() const { return left_ + width_; }
  double Bottom() const { return top_ + height_; }
  double Width() const { return width_; }
  const Range& XRange() const { return x_; }
  const Range& YRange() const { return y_; }

 private:
  double left_, top_, width_, height_;
  Range x_, y_;
};

// A coordinate in the drawing with one decimal.
std::string Coordinate(double value);

// A line from (x1, y1) to (x2, y2) in the drawing's units.
std::string LineSvg(double x1, double y1, double x2, double y2);

// The frame, its grid and the tick labels: y on the left, x below when xLabel is given.
std::string FrameSvg(const PlotFrame& frame, std::span<const double> xTicks,
                     std::span<const double> yTicks,
                     const std::function<std::string(double)>& xLabel,
                     const std::function<std::string(double)>& yLabel);

// The points as a line, at most two points per column of the drawing (the lowest and the
// highest there, in their order), so that a day of beats draws as fast as a minute.
std::string PolylineSvg(const PlotFrame& frame, std::span<const Point> points,
                        std::string_view colour, double strokeWidth);

// Text in the drawing, escaped; anchor: start, middle or end.
std::string TextSvg(double x, double y, std::string_view text, std::string_view anchor,
                    std::string_view cssClass);

}  // namespace tamrin::report
