#include "widgets/Chart.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/Bevel.h"

namespace tamrin::widgets {

namespace {

constexpr int kDragThreshold = 4;
// A beat's tick: this many pixels tall, this far above its point.
constexpr int kMarkLength = 5;
constexpr int kMarkGap = 3;
const QColor kMarkColor(0, 0, 160);

// A step of 1, 2 or 5 times a power of ten that gives at most maxTicks intervals.
double TickStep(double span, int maxTicks) {
  if (span <= 0 || maxTicks < 1) return 1;
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
    if (factor * power >= raw) return factor * power;
  }
  return 10 * power;
}

QString TickText(double value) {
  return QString::number(value, 'g', 6);
}

double Map(double value, Chart::Range range, double from, double to) {
  const double span = range.maximum - range.minimum;
  if (span == 0) return from;
  return from + (value - range.minimum) / span * (to - from);
}

}  // namespace

LineSeries::LineSeries(Chart& chart, const QColor& color) : chart_(chart), color_(color) {
  chart_.Attach(this);
}

LineSeries::~LineSeries() {
  chart_.Attach(nullptr);
}

void LineSeries::AddXY(double x, double y) {
  points_.emplace_back(x, y);
  chart_.RequestRepaint();
}

void LineSeries::SetY(std::size_t index, double y) {
  const double previous = points_[index].y();
  points_[index].setY(y);
  chart_.RequestRepaint(index, previous);
}

Chart::Chart(QWidget* parent, const QRect& geometry, Range vertical)
    : QWidget(parent), fixedVertical_(vertical) {
  setGeometry(geometry);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves over the plot mark the point under the mouse; nothing happens while it is away.
  setMouseTracking(true);
  MeasureMargins();
  BuildMenu();
  SetUpAccess();
}

const std::vector<QPointF>& Chart::ShownPoints() const {
  static const std::vector<QPointF> kNone;
  if (frozen_) return frozenPoints_;
  return series_ != nullptr ? series_->Points() : kNone;
}

Chart::Range Chart::SeriesSpan() const {
  const std::vector<QPointF>& points = ShownPoints();
  if (points.empty()) return {0, 0};
  // X rises with the index: the span runs from the first point to the last.
  return {points.front().x(), points.back().x()};
}

Chart::Range Chart::Horizontal() const {
  return zoomed_ ? zoomHorizontal_ : SeriesSpan();
}
Chart::Range Chart::Vertical() const {
  return zoomed_ ? zoomVertical_ : fixedVertical_;
}

void Chart::ShowChanges() {
  if (!wholeDirty_ && dirty_.Empty()) return;
  if (QAccessible::isActive()) Describe();
  const QRect plot = PlotArea();
  // The value under the mouse may be among the new samples.
  if (hovered_) update(ReadoutArea(plot));
  const device::RingChanges dirty = dirty_;
  bool whole = wholeDirty_ || series_ == nullptr;
  wholeDirty_ = false;
  dirty_ = {};
  const Range before = std::exchange(replacedValues_, kNoValues);
  for (const auto& run : dirty.runs)
    whole = whole || (!run.Empty() && run.last >= series_->Count());
  const Range horizontal = Horizontal();
  // A slanted line's pixels depend on where the clip cuts it, so a polyline is only ever
  // drawn whole; column runs are exact rectangles, drawn again only where points changed.
  if (whole || !DrawsColumns(plot, horizontal)) {
    update(plot);
    return;
  }
  // Most new samples move the trace over a few rows: only those go to the screen, those it
  // covers now and those it covered before.
  const Range vertical = Vertical();
  for (const auto& run : dirty.runs) {
    if (run.Empty()) continue;
    const QRect columns = ColumnsAround(run.first, run.last, plot, horizontal);
    const QRect now = RowsTouched(columns, plot, horizontal, vertical);
    const QRect then = RowsBetween(before, columns, plot, vertical);
    QRect rows = now | then;
    // The ticks above the points, where they were and where they are.
    if (marksShown_) rows.setTop(rows.top() - kMarkGap - kMarkLength);
    update(rows.intersected(columns));
  }
}

QRect Chart::RowsTouched(const QRect& columns, const QRect& plot, Range horizontal,
                         Range vertical) const {
  // The points drawn in these columns, the one before them included.
  const auto& points = ShownPoints();
  const auto [first, last] = PointsUnder(columns.left(), columns.right(), plot, horizontal);
  const auto [low, high] =
      std::minmax_element(points.begin() + static_cast<std::ptrdiff_t>(first),
                          points.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                          [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
  return RowsBetween({low->y(), high->y()}, columns, plot, vertical);
}

QRect Chart::RowsBetween(Range values, const QRect& columns, const QRect& plot, Range vertical) {
  if (!(values.minimum <= values.maximum)) return {};
  // The scale may be zoomed: values beyond it are held to the plot's edges.
  const auto row = [&](double y) {
    return std::clamp(Row(std::clamp(y, vertical.minimum, vertical.maximum), plot, vertical),
                      plot.top(), plot.bottom());
  };
  // A pixel more each way for rounding.
  return QRect(QPoint(columns.left(), row(values.maximum) - 1),
               QPoint(columns.right(), row(values.minimum) + 1));
}

QRect Chart::ColumnsAround(std::size_t first, std::size_t last, const QRect& plot,
                           Range horizontal) const {
  // A point's run starts at its neighbour's height; a pixel more each side covers rounding.
  const auto& points = ShownPoints();
  const int left = Column(points[first == 0 ? 0 : first - 1].x(), plot, horizontal) - 1;
  const int right = Column(points[std::min(last + 1, points.size() - 1)].x(), plot, horizontal) + 1;
  return QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())).intersected(plot);
}

bool Chart::DrawsColumns(const QRect& plot, Range horizontal) {
  return (horizontal.maximum - horizontal.minimum) / plot.width() > 1;
}

int Chart::Column(double x, const QRect& plot, Range horizontal) {
  return static_cast<int>(std::lround(Map(x, horizontal, plot.left(), plot.right())));
}

int Chart::Row(double y, const QRect& plot, Range vertical) {
  return static_cast<int>(std::lround(Map(y, vertical, plot.bottom(), plot.top())));
}

std::optional<std::size_t> Chart::PointAt(QPoint position) const {
  const QRect plot = PlotArea();
  const std::vector<QPointF>& points = ShownPoints();
  if (points.empty() || !plot.contains(position) || plot.width() < 2) return std::nullopt;
  const Range horizontal = Horizontal();
  const double x = Map(position.x(), {double(plot.left()), double(plot.right())},
                       horizontal.minimum, horizontal.maximum);
  // X rises with the index and the series' points sit at whole x from its first.
  const long index = std::lround(x - points.front().x());
  if (index < 0 || index >= static_cast<long>(points.size())) return std::nullopt;
  return static_cast<std::size_t>(index);
}

std::pair<std::size_t, std::size_t> Chart::PointsUnder(int left, int right, const QRect& plot,
                                                       Range horizontal) const {
  const auto& points = ShownPoints();
  const auto begin = std::partition_point(points.begin(), points.end(), [&](const QPointF& p) {
    return Column(p.x(), plot, horizontal) < left;
  });
  const auto end = std::partition_point(begin, points.end(), [&](const QPointF& p) {
    return Column(p.x(), plot, horizontal) <= right;
  });
  const auto first = static_cast<std::size_t>(begin - points.begin());
  const auto past = static_cast<std::size_t>(end - points.begin());
  return {first == 0 ? 0 : first - 1, std::min(past, points.size() - 1)};
}

void Chart::ZoomTo(Range horizontal, Range vertical) {
  zoomHorizontal_ = horizontal;
  zoomVertical_ = vertical;
  zoomed_ = true;
  update();
}

void Chart::RestoreScales() {
  zoomed_ = false;
  update();
}

QRect Chart::PlotArea() const {
  return QRect(QPoint(margins_.left(), margins_.top()),
               QPoint(width() - 1 - margins_.right(), height() - 1 - margins_.bottom()));
}

void Chart::MeasureMargins() {
  const QFontMetrics metrics(font());
  margins_ =
      QMargins(metrics.horizontalAdvance(QStringLiteral("0000")) + 8, metrics.height() / 2 + 6,
               metrics.horizontalAdvance(QStringLiteral("00000")) / 2 + 6, metrics.height() + 8);
}

void Chart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) MeasureMargins();
  QWidget::changeEvent(event);
}

void Chart::paintEvent(QPaintEvent* event) {
  ++paints_;
  const QRect plot = PlotArea();
  const Range horizontal = Horizontal();
  const Range vertical = Vertical();
  QPainter painter(this);
  const QPixmap& background = Background(plot, horizontal, vertical);
  // A marker's old and new columns come as separate rectangles: each is drawn alone.
  for (const QRect& dirty : event->region()) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawPixmap(dirty, background, dirty);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (plot.width() >= 2 && plot.height() >= 2)
      DrawSeries(painter, plot, dirty, horizontal, vertical);
  }
  if (plot.width() < 2 || plot.height() < 2) return;
  if (drag_ == Drag::kZoom) {
    painter.setPen(QPen(palette().text().color(), 0, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(dragStart_, dragNow_).normalized());
  }
  DrawInspection(painter, plot, horizontal);
}

const QPixmap& Chart::Background(const QRect& plot, Range horizontal, Range vertical) {
  const BackgroundKey key{size(), horizontal.minimum, horizontal.maximum, vertical.minimum,
                          vertical.maximum};
  if (key == backgroundKey_ && !background_.isNull()) return background_;
  backgroundKey_ = key;
  background_ = QPixmap(size());
  QPainter painter(&background_);
  const QRect frame = rect();
  painter.fillRect(frame, palette().button());
  DrawBevel(painter, frame, palette().light().color(), palette().dark().color());  // raised
  if (plot.width() >= 2 && plot.height() >= 2) DrawAxes(painter, plot, horizontal, vertical);
  return background_;
}

void Chart::DrawAxes(QPainter& painter, const QRect& plot, Range horizontal, Range vertical) {
  const QFontMetrics metrics(font());
  const QPen gridPen(QColor(128, 128, 128), 0, Qt::DotLine);
  const QPen axisPen(palette().windowText().color(), 0);
  const int textHeight = metrics.height();

  const double yStep =
      TickStep(vertical.maximum - vertical.minimum, std::max(1, plot.height() / (textHeight * 2)));
  for (double y = std::ceil(vertical.minimum / yStep) * yStep; y <= vertical.maximum; y += yStep) {
    const int py = Row(y, plot, vertical);
    painter.setPen(gridPen);
    painter.drawLine(plot.left(), py, plot.right(), py);
    painter.setPen(axisPen);
    const QString text = TickText(y);
    painter.drawText(QRect(0, py - textHeight / 2, plot.left() - 4, textHeight),
                     Qt::AlignRight | Qt::AlignVCenter, text);
  }

  const int labelWidth = metrics.horizontalAdvance(TickText(horizontal.maximum)) + 12;
  const double xStep = TickStep(horizontal.maximum - horizontal.minimum,
                                std::max(1, plot.width() / std::max(1, labelWidth)));
  for (double x = std::ceil(horizontal.minimum / xStep) * xStep; x <= horizontal.maximum;
       x += xStep) {
    const int px = Column(x, plot, horizontal);
    painter.setPen(gridPen);
    painter.drawLine(px, plot.top(), px, plot.bottom());
    painter.setPen(axisPen);
    const QString text = TickText(x);
    const int textWidth = metrics.horizontalAdvance(text);
    painter.drawText(QRect(px - textWidth / 2 - 2, plot.bottom() + 4, textWidth + 4, textHeight),
                     Qt::AlignCenter, text);
  }

  painter.setPen(axisPen);
  painter.drawLine(plot.bottomLeft(), plot.topLeft());
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
}

void Chart::DrawSeries(QPainter& painter, const QRect& plot, const QRect& dirty, Range horizontal,
                       Range vertical) {
  const auto& points = ShownPoints();
  if (series_ == nullptr || points.empty()) return;
  const QRect area = plot.intersected(dirty);
  if (area.isEmpty()) return;
  // Only the points under the repainted columns; the clip keeps the rest as it was.
  const auto [first, last] = PointsUnder(area.left(), area.right(), plot, horizontal);
  painter.save();
  painter.setClipRect(area);
  if (DrawsColumns(plot, horizontal)) {
    DrawColumns(painter, first, last, plot, horizontal, vertical);
  } else {
    const std::size_t count = last - first + 1;
    polyline_.resize(static_cast<qsizetype>(count));
    for (std::size_t i = first; i <= last; ++i) {
      polyline_[static_cast<qsizetype>(i - first)] =
          QPoint(Column(points[i].x(), plot, horizontal), Row(points[i].y(), plot, vertical));
    }
    painter.setPen(QPen(series_->Color(), 0));
    painter.drawPolyline(polyline_);
  }
  if (marksShown_) DrawMarks(painter, first, last, plot, horizontal, vertical);
  painter.restore();
}

// With several points to a pixel column, a one-pixel polyline covers, in each column, the
// span from the lowest to the highest point there and the step from the column before: the
// same pixels, drawn as one short run per column instead of a thousand slanted segments.
void Chart::DrawColumns(QPainter& painter, std::size_t first, std::size_t last, const QRect& plot,
                        Range horizontal, Range vertical) {
  const auto& points = ShownPoints();
  const QColor color = series_->Color();
  int column = -1;
  int low = 0;
  int high = 0;
  int previous = 0;
  bool started = false;
  const auto flush = [&] {
    if (column >= 0) painter.fillRect(column, low, 1, high - low + 1, color);
  };
  for (std::size_t i = first; i <= last; ++i) {
    const QPointF& point = points[i];
    const int x = Column(point.x(), plot, horizontal);
    const int y = Row(point.y(), plot, vertical);
    if (x != column) {
      flush();
      column = x;
      low = high = started ? previous : y;
    }
    low = std::min(low, y);
    high = std::max(high, y);
    previous = y;
    started = true;
  }
  flush();
}

void Chart::DrawMarks(QPainter& painter, std::size_t first, std::size_t last, const QRect& plot,
                      Range horizontal, Range vertical) {
  const auto& points = ShownPoints();
  const std::vector<bool>& marks = frozen_ ? frozenMarks_ : marks_;
  for (std::size_t i = first; i <= last && i < marks.size(); ++i) {
    if (!marks[i]) continue;
    const int x = Column(points[i].x(), plot, horizontal);
    const int bottom = Row(points[i].y(), plot, vertical) - kMarkGap;
    painter.fillRect(x, bottom - kMarkLength + 1, 1, kMarkLength, kMarkColor);
  }
}

void Chart::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    drag_ = Drag::kZoom;
  } else if (event->button() == Qt::RightButton) {
    drag_ = Drag::kPanPending;
  } else {
    return;
  }
  dragStart_ = dragNow_ = event->position().toPoint();
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
  const QPoint now = event->position().toPoint();
  if (drag_ == Drag::kNone) {
    Hover(PointAt(now));
    return;
  }
  if (drag_ == Drag::kPanPending && (now - dragStart_).manhattanLength() > kDragThreshold) {
    // The pan starts where the press was, so no movement is lost to the threshold.
    if (!zoomed_) ZoomTo(Horizontal(), Vertical());
    drag_ = Drag::kPan;
  }
  if (drag_ == Drag::kPan) {
    const QRect plot = PlotArea();
    const Range h = zoomHorizontal_;
    const Range v = zoomVertical_;
    const double dx = (now.x() - dragNow_.x()) * (h.maximum - h.minimum) / plot.width();
    const double dy = (now.y() - dragNow_.y()) * (v.maximum - v.minimum) / plot.height();
    ZoomTo({h.minimum - dx, h.maximum - dx}, {v.minimum + dy, v.maximum + dy});
  }
  if (drag_ != Drag::kPanPending) dragNow_ = now;
  if (drag_ == Drag::kZoom) update();
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
  if (drag_ == Drag::kPanPending && event->button() == Qt::RightButton) {
    drag_ = Drag::kNone;
    menu_.popup(event->globalPosition().toPoint());
    return;
  }
  if (drag_ == Drag::kZoom && event->button() == Qt::LeftButton) {
    const QPoint end = event->position().toPoint();
    const QPoint delta = end - dragStart_;
    if (delta.x() > kDragThreshold && delta.y() > kDragThreshold) {
      const QRect plot = PlotArea();
      const Range h = Horizontal();
      const Range v = Vertical();
      ZoomTo(
          {Map(dragStart_.x(), {double(plot.left()), double(plot.right())}, h.minimum, h.maximum),
           Map(end.x(), {double(plot.left()), double(plot.right())}, h.minimum, h.maximum)},
          {Map(end.y(), {double(plot.bottom()), double(plot.top())}, v.minimum, v.maximum),
           Map(dragStart_.y(), {double(plot.bottom()), double(plot.top())}, v.minimum, v.maximum)});
    } else if (delta.x() < -kDragThreshold || delta.y() < -kDragThreshold) {
      RestoreScales();
    }
  }
  drag_ = Drag::kNone;
  update();
}

void Chart::mouseDoubleClickEvent(QMouseEvent*) {
  RestoreScales();
}

void Chart::leaveEvent(QEvent* event) {
  Hover(std::nullopt);
  QWidget::leaveEvent(event);
}

}  // namespace tamrin::widgets
