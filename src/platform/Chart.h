#pragma once

#include <QColor>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/RefreshPacer.h"

namespace tamrin::platform {

class Chart;

// A plain polyline through its points in index order, drawn in one colour. X rises with the
// index, so the points under a stretch of the plot are a run of indices.
class LineSeries final {
 public:
  LineSeries(Chart& chart, const QColor& color);
  LineSeries(const LineSeries&) = delete;
  LineSeries& operator=(const LineSeries&) = delete;
  ~LineSeries();

  void AddXY(double x, double y);
  // Every change asks the chart for a repaint, which is carried out later, once.
  void SetY(std::size_t index, double y);
  std::size_t Count() const { return points_.size(); }
  double X(std::size_t index) const { return points_[index].x(); }
  double Y(std::size_t index) const { return points_[index].y(); }
  const QColor& Color() const { return color_; }
  const std::vector<QPointF>& Points() const { return points_; }

 private:
  Chart& chart_;
  QColor color_;
  std::vector<QPointF> points_;
};

// A line chart: axes, grid and one series. The vertical scale is fixed; the horizontal one
// spans the series. Left-drag down and right zooms into a rectangle, left-drag up and left
// or a double click restores the scales, right-drag pans.
class Chart final : public QWidget, private Refreshable {
 public:
  struct Range {
    double minimum;
    double maximum;
  };

  Chart(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, Range vertical);

  void RequestRepaint() {
    wholeDirty_ = true;
    MarkDirty();
  }
  // Only the columns around this point need drawing again.
  void RequestRepaint(std::size_t changedIndex) {
    dirty_.Add(changedIndex);
    MarkDirty();
  }
  Range Horizontal() const;
  Range Vertical() const;
  bool Zoomed() const { return zoomed_; }
  void ZoomTo(Range horizontal, Range vertical);
  void RestoreScales();
  // The area inside the axes, where the series is drawn.
  QRect PlotArea() const;
  std::uint64_t Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class LineSeries;
  void Attach(LineSeries* series) { series_ = series; }
  // New samples change only the plot columns around them; frame and axes stay as they are.
  void Refresh() override;
  // The plot columns a run of changed points affects.
  QRect ColumnsAround(std::size_t first, std::size_t last, const QRect& plot,
                      Range horizontal) const;
  // More than one point to a pixel column: the series is drawn as column runs.
  static bool DrawsColumns(const QRect& plot, Range horizontal);
  // The pixel column of a horizontal value, and the pixel row of a vertical one.
  static int Column(double x, const QRect& plot, Range horizontal);
  static int Row(double y, const QRect& plot, Range vertical);
  // The run of points that covers columns [left, right], with one point beyond each end.
  std::pair<std::size_t, std::size_t> PointsUnder(int left, int right, const QRect& plot,
                                                  Range horizontal) const;
  // Room for the axes' numbers, which depends only on the font: measured when it changes.
  void MeasureMargins();
  Range SeriesSpan() const;
  const QPixmap& Background(const QRect& plot, Range horizontal, Range vertical);
  void DrawAxes(class QPainter& painter, const QRect& plot, Range horizontal, Range vertical);
  void DrawSeries(QPainter& painter, const QRect& plot, const QRect& dirty, Range horizontal,
                  Range vertical);
  void DrawColumns(QPainter& painter, std::size_t first, std::size_t last, const QRect& plot,
                   Range horizontal, Range vertical);

  LineSeries* series_ = nullptr;
  Range fixedVertical_;
  Range zoomHorizontal_{0, 0};
  Range zoomVertical_{0, 0};
  bool zoomed_ = false;
  enum class Drag { kNone, kZoom, kPan } drag_ = Drag::kNone;
  QPoint dragStart_;
  QPoint dragNow_;
  QMargins margins_;
  QPolygon polyline_;
  // Changed points as at most two runs of indices: a ring written in order wraps from its
  // end to its start without dirtying everything between.
  struct DirtyRuns {
    struct Run {
      std::size_t first = SIZE_MAX;
      std::size_t last = 0;
      bool Empty() const { return first > last; }
      bool Takes(std::size_t index) const { return index + 1 >= first && index <= last + 1; }
      void Add(std::size_t index) {
        first = std::min(first, index);
        last = std::max(last, index);
      }
    };
    Run runs[2];
    void Add(std::size_t index) {
      if (runs[0].Empty() || runs[0].Takes(index)) {
        runs[0].Add(index);
      } else if (runs[1].Empty() || runs[1].Takes(index)) {
        runs[1].Add(index);
      } else {
        runs[0].Add(runs[1].first);
        runs[0].Add(runs[1].last);
        runs[0].Add(index);
        runs[1] = {};
      }
    }
  } dirty_;
  bool wholeDirty_ = true;
  // Frame, grid and axes change only with the size and the scales; drawn once for all paints.
  QPixmap background_;
  struct BackgroundKey {
    QSize size;
    double h0, h1, v0, v1;
    friend bool operator==(const BackgroundKey&, const BackgroundKey&) = default;
  } backgroundKey_{};
  std::uint64_t paints_ = 0;
};

}  // namespace tamrin::platform
