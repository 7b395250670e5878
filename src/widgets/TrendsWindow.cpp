#include "widgets/TrendsWindow.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>

namespace tamrin::widgets {

namespace {

constexpr device::WallMillis kMinute = 60'000;
// The spans the wheel steps through; past the last comes the whole session.
constexpr std::array<device::WallMillis, 10> kSpans = {
    kMinute,      2 * kMinute,   5 * kMinute,   10 * kMinute,  30 * kMinute,
    60 * kMinute, 120 * kMinute, 360 * kMinute, 720 * kMinute, 1440 * kMinute};
constexpr std::size_t kDefaultSpan = 2;  // the last 5 minutes
// The newest value sits this share of the span inside the right edge, not on it.
constexpr device::WallMillis kRightRoomShare = 50;
// A quarter second between drawings: the chip's values come about once a second, and a
// trace that moves four times a second looks live to the eye.
constexpr qint64 kRedrawPeriodMs = 250;
// Frames come 50 ms apart: one that falls a little before the turn takes it.
constexpr qint64 kTurnSlackMs = 15;
// A trace breaks where no value came for this long (the transfer stopped, the port closed).
constexpr device::WallMillis kGapMs = kMinute;
constexpr int kEdge = 6;
constexpr int kStripGap = 4;
constexpr int kTagPadding = 3;
// Room between a strip's lowest value and its frame.
constexpr int kGraphFoot = 3;
// Fewer values than one to this many pixels are drawn as dots on their line.
constexpr std::size_t kPixelsPerDot = 6;

const QColor kGridColor(226, 226, 226);
const QColor kMarkColor(96, 96, 96);
const QColor kQuietText(112, 112, 112);
const QColor kSkippedText(160, 0, 0);

QString ValueText(double value) {
  return QString::number(value, 'g', 7);
}

}  // namespace

TrendsWindow::TrendsWindow(QWidget* parent, const device::TrendHistory& history,
                           std::vector<TrendStrip> strips)
    : QWidget(parent, Qt::Window),
      history_(history),
      strips_(std::move(strips)),
      spanStep_(kDefaultSpan) {
  setWindowTitle(QStringLiteral("Tamrin trends"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setMinimumSize(480, 400);
  resize(900, 720);
  std::vector<device::TrendKey> keys;
  for (const TrendStrip& strip : strips_) {
    traceStart_.push_back(keys.size());
    for (const TrendLine& line : strip.lines)
      keys.push_back(line.key);
  }
  traces_.Follow(keys);
  MeasureMargins();
  BuildMenu();
}

bool TrendsWindow::ShowChanges(bool now) {
  if (!isVisible() || history_.Version() == shownVersion_) return false;
  if (!now && sinceRedraw_.isValid() && sinceRedraw_.elapsed() < kRedrawPeriodMs - kTurnSlackMs) {
    return true;
  }
  Redraw();
  return false;
}

void TrendsWindow::Redraw() {
  shownVersion_ = history_.Version();
  sinceRedraw_.start();
  update();
}

void TrendsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Redraw();
}

void TrendsWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) MeasureMargins();
  QWidget::changeEvent(event);
}

void TrendsWindow::MeasureMargins() {
  const QFontMetrics metrics(font());
  axisWidth_ = metrics.horizontalAdvance(QStringLiteral("-00000")) + 8;
  bandHeight_ = metrics.height() + 4;
  legendHeight_ = metrics.height() + 4;
}

bool TrendsWindow::WholeSession() const {
  return spanStep_ >= kSpans.size();
}

void TrendsWindow::ZoomOut() {
  if (WholeSession()) return;
  const std::optional<device::WallMillis> first = history_.First();
  const std::optional<device::WallMillis> last = history_.Last();
  const bool holdsSession = first && last && kSpans[spanStep_] >= *last - *first;
  spanStep_ = holdsSession ? kSpans.size() : spanStep_ + 1;
  Redraw();
}

void TrendsWindow::ZoomIn() {
  if (WholeSession()) {
    // The longest step that still shows less than the whole session.
    const device::WallMillis session = history_.Last().value_or(0) - history_.First().value_or(0);
    spanStep_ = 0;
    while (spanStep_ + 1 < kSpans.size() && kSpans[spanStep_ + 1] < session)
      ++spanStep_;
  } else if (spanStep_ > 0) {
    --spanStep_;
  }
  Redraw();
}

void TrendsWindow::ShowWholeSession() {
  spanStep_ = kSpans.size();
  Redraw();
}

void TrendsWindow::ShowLastMinutes() {
  spanStep_ = kDefaultSpan;
  Redraw();
}

std::optional<TrendsWindow::TimeRange> TrendsWindow::Shown() const {
  const std::optional<device::WallMillis> last = history_.Last();
  if (!last) return std::nullopt;
  if (WholeSession()) {
    const device::WallMillis first = *history_.First();
    const device::WallMillis room =
        std::max<device::WallMillis>((*last - first) / kRightRoomShare, 1);
    return TimeRange{first - room, *last + room};
  }
  const device::WallMillis span = kSpans[spanStep_];
  const device::WallMillis room = span / kRightRoomShare;
  return TimeRange{*last + room - span, *last + room};
}

QString TrendsWindow::SpanCaption() const {
  if (WholeSession()) return QStringLiteral("Whole session");
  const device::WallMillis minutes = kSpans[spanStep_] / kMinute;
  if (minutes == 1) return QStringLiteral("Last minute");
  if (minutes < 60) return QStringLiteral("Last %1 minutes").arg(minutes);
  if (minutes == 60) return QStringLiteral("Last hour");
  return QStringLiteral("Last %1 hours").arg(minutes / 60);
}

QRect TrendsWindow::PlotArea(std::size_t strip) const {
  const int count = static_cast<int>(std::max<std::size_t>(strips_.size(), 1));
  const int top = kEdge + bandHeight_;
  const int bottom = height() - kEdge - bandHeight_;
  const int each = std::max((bottom - top - kStripGap * (count - 1)) / count, 8);
  const int left = kEdge + axisWidth_;
  return QRect(left, top + static_cast<int>(strip) * (each + kStripGap),
               std::max(width() - kEdge - left, 8), each);
}

int TrendsWindow::Column(device::WallMillis time, const QRect& plot, const TimeRange& range) {
  const device::WallMillis span = std::max<device::WallMillis>(range.to - range.from, 1);
  return plot.left() + static_cast<int>((time - range.from) *
                                        static_cast<device::WallMillis>(plot.width() - 1) / span);
}

QRect TrendsWindow::Graph(const QRect& plot) const {
  return plot.adjusted(0, legendHeight_, 0, -kGraphFoot);
}

int TrendsWindow::Row(double value, const QRect& graph, const ValueScale& scale) {
  const double share = (value - scale.low) / (scale.high - scale.low);
  return graph.bottom() - static_cast<int>(std::lround(share * (graph.height() - 1)));
}

std::optional<QPoint> TrendsWindow::PositionOf(std::size_t strip, device::WallMillis time,
                                               double value) const {
  if (!painted_ || strip >= painted_->scales.size() || !painted_->scales[strip]) return {};
  const QRect plot = PlotArea(strip);
  return QPoint(Column(time, plot, painted_->range),
                Row(value, Graph(plot), *painted_->scales[strip]));
}

std::optional<ValueScale> TrendsWindow::StripScale(std::size_t strip) const {
  std::optional<std::pair<float, float>> range;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const auto held = traces_.Range(TraceOf(strip, line));
    if (!held) continue;
    range = range ? std::pair{std::min(range->first, held->first),
                              std::max(range->second, held->second)}
                  : *held;
  }
  if (!range) return std::nullopt;
  return ValueScaleFor(range->first, range->second);
}

void TrendsWindow::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const std::optional<TimeRange> range = Shown();
  if (!range) {
    painted_.reset();
    for (std::size_t strip = 0; strip < strips_.size(); ++strip) {
      DrawStrip(painter, strip, PlotArea(strip), {0, 1}, std::nullopt, {});
    }
    painter.setPen(kQuietText);
    painter.drawText(PlotArea(0), Qt::AlignCenter, QStringLiteral("No values yet"));
    DrawCaption(painter);
    return;
  }
  const QRect first = PlotArea(0);
  traces_.Gather(history_, range->from, range->to, first.width());
  const QFontMetrics metrics(font());
  const std::int64_t step = TimeStep(range->to - range->from, first.width(),
                                     metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 24);
  const std::int64_t offset =
      static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(range->to).offsetFromUtc()) * 1000;
  const std::vector<std::int64_t> ticks = TimeTicks(range->from, range->to, step, offset);
  Painted painted{*range, {}};
  for (std::size_t strip = 0; strip < strips_.size(); ++strip) {
    painted.scales.push_back(StripScale(strip));
    DrawStrip(painter, strip, PlotArea(strip), *range, painted.scales.back(), ticks);
  }
  painted_ = std::move(painted);
  DrawMarks(painter, *range);
  DrawTimeAxis(painter, *range, ticks, step);
  DrawCaption(painter);
  DrawHover(painter);
}

void TrendsWindow::DrawStrip(QPainter& painter, std::size_t strip, const QRect& plot,
                             const TimeRange& range, const std::optional<ValueScale>& scale,
                             const std::vector<std::int64_t>& timeTicks) {
  painter.fillRect(plot, palette().base());
  painter.setPen(QPen(kGridColor, 0));
  for (const std::int64_t tick : timeTicks) {
    const int x = Column(tick, plot, range);
    painter.drawLine(x, plot.top(), x, plot.bottom());
  }
  if (scale) {
    const QRect graph = Graph(plot);
    const QFontMetrics metrics(font());
    int lastLabel = graph.bottom() + metrics.height();
    const int steps = static_cast<int>(std::lround((scale->high - scale->low) / scale->step));
    for (int n = 0; n <= steps; ++n) {
      const double value = scale->low + n * scale->step;
      const int y = Row(value, graph, *scale);
      painter.setPen(QPen(kGridColor, 0));
      painter.drawLine(plot.left(), y, plot.right(), y);
      // Labels at least a line apart; the rest keep their grid line.
      if (lastLabel - y < metrics.height()) continue;
      lastLabel = y;
      painter.setPen(palette().text().color());
      painter.drawText(QRect(kEdge, y - metrics.height() / 2, axisWidth_ - 4, metrics.height()),
                       Qt::AlignRight | Qt::AlignVCenter, ValueText(value));
    }
    painter.save();
    painter.setClipRect(plot);
    for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
      DrawTrace(painter, TraceOf(strip, line), strips_[strip].lines[line].color, graph, *scale);
    }
    painter.restore();
  }
  painter.setPen(QPen(palette().dark().color(), 0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  DrawLegend(painter, strip, plot);
}

void TrendsWindow::DrawTrace(QPainter& painter, std::size_t trace, const QColor& color,
                             const QRect& graph, const ValueScale& scale) {
  const std::vector<TraceColumn>& columns = traces_.Columns(trace);
  const bool dots = traces_.Count(trace) * kPixelsPerDot < static_cast<std::size_t>(graph.width());
  painter.setPen(QPen(color, 0));
  painter.setBrush(color);
  QPolygon run;
  const auto finish = [&] {
    if (run.size() == 1) painter.drawRect(run[0].x() - 1, run[0].y() - 1, 2, 2);
    if (run.size() > 1) painter.drawPolyline(run);
    run.clear();
  };
  device::WallMillis lastTime = 0;
  for (std::size_t column = 0; column < columns.size(); ++column) {
    const TraceColumn& held = columns[column];
    if (held.count == 0) continue;
    if (!run.isEmpty() && held.firstTime - lastTime > kGapMs) finish();
    const int x = graph.left() + static_cast<int>(column);
    run << QPoint(x, Row(held.first, graph, scale));
    if (held.count > 1) {
      run << QPoint(x, Row(held.low, graph, scale)) << QPoint(x, Row(held.high, graph, scale))
          << QPoint(x, Row(held.last, graph, scale));
    }
    if (dots) painter.drawRect(x - 1, run.back().y() - 1, 2, 2);
    lastTime = held.lastTime;
  }
  finish();
  painter.setBrush(Qt::NoBrush);
}

void TrendsWindow::DrawLegend(QPainter& painter, std::size_t strip, const QRect& plot) {
  const QFontMetrics metrics(font());
  int x = plot.left() + 4;
  const int y = plot.top() + 2;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const TrendLine& shown = strips_[strip].lines[line];
    const std::optional<float> latest = traces_.Latest(TraceOf(strip, line));
    const QString text =
        latest ? shown.name + QStringLiteral(" ") + ValueText(*latest) : shown.name;
    const QRect area(x, y, metrics.horizontalAdvance(text) + 2 * kTagPadding, metrics.height());
    painter.fillRect(area, QColor(255, 255, 255, 200));
    painter.setPen(shown.color);
    painter.drawText(area, Qt::AlignCenter, text);
    x = area.right() + 6;
  }
  const QString skipped = SkippedText(strip);
  const QRect corner(plot.right() - metrics.horizontalAdvance(skipped) - 2 * kTagPadding, y,
                     metrics.horizontalAdvance(skipped) + 2 * kTagPadding, metrics.height());
  bool any = false;
  for (const TrendLine& line : strips_[strip].lines)
    any = any || history_.Skipped(line.key) > 0;
  painter.setPen(any ? kSkippedText : kQuietText);
  painter.drawText(corner, Qt::AlignCenter, skipped);
}

QString TrendsWindow::SkippedText(std::size_t strip) const {
  const std::vector<TrendLine>& lines = strips_[strip].lines;
  if (lines.size() == 1) {
    return QStringLiteral("skipped %1").arg(history_.Skipped(lines.front().key));
  }
  QStringList counts;
  for (const TrendLine& line : lines)
    counts << QStringLiteral("%1 %2").arg(line.name).arg(history_.Skipped(line.key));
  return QStringLiteral("skipped ") + counts.join(QStringLiteral(", "));
}

void TrendsWindow::DrawMarks(QPainter& painter, const TimeRange& range) {
  const std::deque<device::TrendMark>& marks = history_.Marks();
  const auto from = std::lower_bound(
      marks.begin(), marks.end(), range.from,
      [](const device::TrendMark& mark, device::WallMillis time) { return mark.time < time; });
  const QRect top = PlotArea(0);
  const QRect bottom = PlotArea(strips_.size() - 1);
  const QFontMetrics metrics(font());
  int namesEnd = -1;
  for (auto mark = from; mark != marks.end() && mark->time <= range.to; ++mark) {
    const int x = Column(mark->time, top, range);
    painter.setPen(QPen(kMarkColor, 0));
    painter.drawLine(x, top.top(), x, bottom.bottom());
    const QString name = QString::fromStdString(mark->name);
    const int nameWidth = metrics.horizontalAdvance(name) + 2;
    // A name that would run into the one before it is left out; its line stays.
    const int left = std::min(x - nameWidth / 2, width() - kEdge - nameWidth);
    if (left <= namesEnd) continue;
    const QRect area(left, kEdge, nameWidth, bandHeight_ - 2);
    painter.fillRect(area, palette().window());
    painter.drawText(area, Qt::AlignCenter, name);
    namesEnd = area.right() + 2;
  }
}

void TrendsWindow::DrawTimeAxis(QPainter& painter, const TimeRange& range,
                                const std::vector<std::int64_t>& ticks, std::int64_t step) {
  const QRect plot = PlotArea(strips_.size() - 1);
  const QFontMetrics metrics(font());
  const QString format = step < kMinute          ? QStringLiteral("HH:mm:ss")
                         : step < 1440 * kMinute ? QStringLiteral("HH:mm")
                                                 : QStringLiteral("d MMM");
  painter.setPen(palette().text().color());
  int labelsEnd = -1;
  for (const std::int64_t tick : ticks) {
    const QString text = QDateTime::fromMSecsSinceEpoch(tick).toString(format);
    const int x = Column(tick, plot, range);
    const int textWidth = metrics.horizontalAdvance(text);
    const QRect area(x - textWidth / 2, plot.bottom() + 3, textWidth, metrics.height());
    if (area.left() <= labelsEnd || area.right() >= width()) continue;
    painter.drawText(area, Qt::AlignCenter, text);
    labelsEnd = area.right() + 4;
  }
}

void TrendsWindow::DrawCaption(QPainter& painter) {
  QString caption = SpanCaption();
  if (history_.Dropped() > 0) {
    caption += QStringLiteral("; the oldest %1 values dropped").arg(history_.Dropped());
  }
  painter.setPen(kQuietText);
  painter.drawText(QRect(kEdge, kEdge, width() - 2 * kEdge, bandHeight_ - 2),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
}

void TrendsWindow::DrawHover(QPainter& painter) {
  if (picturing_ || !hovered_) return;
  const std::optional<QPoint> at =
      PositionOf(hovered_->strip, hovered_->point.time, hovered_->point.value);
  if (!at) return;
  const QRect plot = PlotArea(hovered_->strip);
  const QColor color = strips_[hovered_->strip].lines[hovered_->line].color;
  painter.setPen(QPen(QColor(0, 0, 0, 90), 0));
  painter.drawLine(at->x(), plot.top(), at->x(), plot.bottom());
  painter.setPen(QPen(color, 2));
  painter.drawEllipse(*at, 4, 4);
  const QFontMetrics metrics(font());
  const QString text = Readout();
  const int skippedWidth = metrics.horizontalAdvance(SkippedText(hovered_->strip));
  const int tagWidth = metrics.horizontalAdvance(text) + 2 * kTagPadding;
  const QRect tag(plot.right() - skippedWidth - tagWidth - 16, plot.top() + 2, tagWidth,
                  metrics.height() + 2 * kTagPadding);
  painter.setPen(QPen(palette().dark().color(), 0));
  painter.setBrush(palette().base());
  painter.drawRect(tag.adjusted(0, 0, -1, -1));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(color);
  painter.drawText(tag, Qt::AlignCenter, text);
}

}  // namespace tamrin::widgets
