#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMargins>
#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/Waveform.h"
#include "result/Result.h"
#include "widgets/SaveFile.h"

namespace tamrin::widgets {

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
  // Every change marks the chart for a repaint, which its next ShowChanges carries out.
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
// or a double click restores the scales, right-drag pans, a right click opens its menu
// (freeze, full scale, copy or save the picture, save the points). Over the plot, the point
// under the mouse is marked and its index and value shown.
class Chart final : public QWidget {
 public:
  struct Range {
    double minimum;
    double maximum;
  };

  Chart(QWidget* parent, const QRect& geometry, Range vertical);

  void RequestRepaint() { wholeDirty_ = true; }
  // Only the columns around this point need drawing again, and in them only the rows
  // between its old and new values and its neighbours'.
  void RequestRepaint(std::size_t changedIndex, double previousY) {
    // A new sample is no longer the beat that was marked there.
    if (changedIndex < marks_.size()) marks_[changedIndex] = false;
    if (frozen_) return;
    dirty_.Add(changedIndex);
    replacedValues_ = {std::min(replacedValues_.minimum, previousY),
                       std::max(replacedValues_.maximum, previousY)};
  }
  // Repaints what changed since the last call: new samples change only the plot columns
  // around them; frame and axes stay as they are.
  void ShowChanges();
  Range Horizontal() const;
  Range Vertical() const;
  bool Zoomed() const { return zoomed_; }
  void ZoomTo(Range horizontal, Range vertical);
  void RestoreScales();
  // The area inside the axes, where the series is drawn.
  QRect PlotArea() const;
  std::uint64_t Paints() const { return paints_; }

  // Beat marks: a small tick above the trace at each marked point, shown while switched on
  // (from the menu; off at first). A mark goes when its point gets a new value.
  void MarkBeat(std::size_t index);
  bool BeatMarksShown() const { return marksShown_; }
  void ShowBeatMarks(bool on);
  bool Marked(std::size_t index) const { return index < marks_.size() && marks_[index]; }

  // A frozen chart keeps showing the points it had; the series goes on changing beneath.
  bool Frozen() const { return frozen_; }
  void Freeze();
  void GoOn();
  // The points as drawn: the frozen ones, or the series'.
  const std::vector<QPointF>& ShownPoints() const;
  // The index of the point under a position in the plot, if any.
  std::optional<std::size_t> PointAt(QPoint position) const;
  // The point under the mouse, while it is over the plot.
  std::optional<std::size_t> Hovered() const { return hovered_; }
  // "index: value" of a shown point.
  QString Readout(std::size_t index) const;
  // The index the next sample goes to, for the saved points; the window tells it.
  void SetWritePosition(std::function<std::size_t()> position) {
    writePosition_ = std::move(position);
  }
  // The file a save failed to write and why, for the window's error box.
  void SetOnError(std::function<void(const std::string& file, const std::string& reason)> onError) {
    onError_ = std::move(onError);
  }
  // Where the save dialogs start, asked each time: the window's recordings folder.
  void SetSaveFolder(std::function<QString()> folder) { prompt_.SetFolder(std::move(folder)); }
  // What the menu's last item, "Trends…", opens; the menu has no such item until it is set.
  void SetOnTrends(std::function<void()> open);
  // The dialog that asks where to save: (title, proposed path, filter) to the chosen path,
  // empty when cancelled. A file dialog unless replaced.
  using SaveDialog = SavePrompt::Dialog;
  void SetSaveDialog(SaveDialog dialog) { prompt_.SetDialog(std::move(dialog)); }
  QMenu& Menu() { return menu_; }
  // The chart as a picture: the waveform without the marker, its readout and the Frozen tag.
  QImage Picture();
  // PNG, or SVG when the name ends in .svg.
  Result<> SavePicture(const QString& path);
  // CSV "index,value,next" of the shown points, the write position marked with next = 1.
  Result<> SavePoints(const QString& path) const;

  // What a screen reader hears of the chart: its accessible name, then what it shows now
  // ("Raw signal, 1024 points, last value 96, range 64 to 205"). While a reader listens it
  // is told anew at most once a second, and only when it changed.
  QString Description() const;
  // The menu as the keyboard opens it: at the plot's corner, its first item current. The
  // menu key or Shift+F10 opens it from any control of the chart's window that has no menu
  // of its own: the chart itself takes no focus.
  void PopMenuFromKeys();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class LineSeries;
  void Attach(LineSeries* series) { series_ = series; }
  // The plot columns a run of changed points affects.
  QRect ColumnsAround(std::size_t first, std::size_t last, const QRect& plot,
                      Range horizontal) const;
  // The rows of these columns that the trace covers now.
  QRect RowsTouched(const QRect& columns, const QRect& plot, Range horizontal,
                    Range vertical) const;
  // The rows of these columns between two values, none when the range is empty.
  static QRect RowsBetween(Range values, const QRect& columns, const QRect& plot, Range vertical);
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
  void DrawMarks(QPainter& painter, std::size_t first, std::size_t last, const QRect& plot,
                 Range horizontal, Range vertical);
  void DrawInspection(QPainter& painter, const QRect& plot, Range horizontal);
  void BuildMenu();
  void SetUpAccess();
  QString DescribeNow() const;
  // The description anew, when a second has passed since the last; else soon after.
  void Describe();
  void Hover(std::optional<std::size_t> index);
  // What a hovered point's marker and readout cover.
  QRect MarkerColumn(std::size_t index, const QRect& plot, Range horizontal) const;
  QRect ReadoutArea(const QRect& plot) const;
  QRect FrozenTagArea(const QRect& plot) const;
  // Repaints an area of the plot; a polyline only ever whole.
  void UpdatePlot(const QRect& area);
  void ReportError(const QString& file, const std::string& reason) const;
  // The dialog's answer for a save: a path, or empty when the operator cancelled.
  QString AskWhereToSave(const QString& title, const QString& name, const QString& filter);

  LineSeries* series_ = nullptr;
  Range fixedVertical_;
  Range zoomHorizontal_{0, 0};
  Range zoomVertical_{0, 0};
  bool zoomed_ = false;
  // A right press pans once it moves; released where it was, it opens the menu.
  enum class Drag : std::uint8_t { kNone, kZoom, kPanPending, kPan } drag_ = Drag::kNone;
  QPoint dragStart_;
  QPoint dragNow_;
  QMargins margins_;
  QPolygon polyline_;
  device::RingChanges dirty_;
  // The values the changed points had before, lowest and highest, since the last frame.
  static constexpr Range kNoValues{std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()};
  Range replacedValues_ = kNoValues;
  bool wholeDirty_ = true;
  // Frame, grid and axes change only with the size and the scales; drawn once for all paints.
  QPixmap background_;
  struct BackgroundKey {
    QSize size;
    double h0, h1, v0, v1;
    friend bool operator==(const BackgroundKey&, const BackgroundKey&) = default;
  } backgroundKey_{};
  std::uint64_t paints_ = 0;
  bool frozen_ = false;
  std::vector<QPointF> frozenPoints_;
  std::size_t frozenWrite_ = 0;
  std::optional<std::size_t> hovered_;
  std::vector<bool> marks_;  // by point index
  std::vector<bool> frozenMarks_;
  bool marksShown_ = false;
  class QAction* marksAction_ = nullptr;
  std::function<std::size_t()> writePosition_;
  std::function<void(const std::string&, const std::string&)> onError_;
  SavePrompt prompt_;
  bool picturing_ = false;  // painting a saved or copied picture: no marker, readout or tag
  QMenu menu_;
  class QAction* freezeAction_ = nullptr;
  class QAction* trendsAction_ = nullptr;
  std::function<void()> onTrends_;
  mutable QString description_;
  QElapsedTimer described_;
  QTimer describeLater_;
};

}  // namespace tamrin::widgets
