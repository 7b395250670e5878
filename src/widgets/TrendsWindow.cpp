#include "widgets/TrendsWindow.h"

#include <QAccessible>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "widgets/Accessible.h"

namespace tamrin::widgets {

namespace {

constexpr device::WallMillis kMinute = 60'000;
// The spans the wheel steps through; past the last comes the whole session.
constexpr std::array<device::WallMillis, 10> kSpans = {
    kMinute,      2 * kMinute,   5 * kMinute,   10 * kMinute,  30 * kMinute,
    60 * kMinute, 120 * kMinute, 360 * kMinute, 720 * kMinute, 1440 * kMinute};
constexpr std::size_t kDefaultSpan = 2;  // the last 5 minutes
// The room on the right for new values, as a share of the width: the strips move on by it.
constexpr int kRightRoomShare = 50;
// A quarter second between drawings: the chip's values come about once a second, and a
// trace that moves on four times a second looks live to the eye.
constexpr qint64 kRefreshPeriodMs = 250;
// Frames come 50 ms apart: one that falls a little before the turn takes it.
constexpr qint64 kTurnSlackMs = 15;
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
const QColor kHoverLine(0, 0, 0, 90);

QString ValueText(double value) {
  return QString::number(value, 'g', 7);
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by < 0 ? 1 : 0);
}

// The least column length of a ladder a quarter apart that is at least `least`: the whole
// session keeps its columns until it outgrows them by a quarter.
std::int64_t ColumnLengthAtLeast(std::int64_t least) {
  std::int64_t length = 1;
  while (length < least)
    length = std::max(length + 1, (length * 5 + 3) / 4);
  return length;
}

}  // namespace

TrendsWindow::TrendsWindow(QWidget* parent, const device::TrendHistory& history,
                           std::vector<TrendStrip> strips)
    : QWidget(parent, Qt::Window),
      history_(history),
      strips_(std::move(strips)),
      spanStep_(kDefaultSpan) {
  setWindowTitle(QStringLiteral("Tamrin trends"));
  // Every pixel is drawn by the window itself, which lets Qt move what it drew instead of
  // asking for it again.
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
  scales_.assign(strips_.size(), std::nullopt);
  dots_.assign(keys.size(), false);
  legends_.assign(strips_.size(), {});
  MeasureMargins();
  BuildMenu();
  // Its keys zoom and open the menu.
  setFocusPolicy(Qt::StrongFocus);
  InstallAccessibility();
}

bool TrendsWindow::ShowChanges(bool now) {
  if (!isVisible() || history_.Version() == shownVersion_) return false;
  if (!now && sinceRefresh_.isValid() &&
      sinceRefresh_.elapsed() < kRefreshPeriodMs - kTurnSlackMs) {
    return true;
  }
  Refresh();
  return false;
}

void TrendsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // What was drawn before the window closed is gone: everything anew.
  Restart();
}

void TrendsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Restart();
}

void TrendsWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    MeasureMargins();
    Restart();
  }
  QWidget::changeEvent(event);
}

void TrendsWindow::MeasureMargins() {
  const QFontMetrics metrics(font());
  axisWidth_ = metrics.horizontalAdvance(QStringLiteral("-00000")) + 8;
  bandHeight_ = metrics.height() + 4;
  legendHeight_ = metrics.height() + 4;
  timeLabelWidth_ = metrics.horizontalAdvance(QStringLiteral("00:00:00"));
  glyphs_.clear();
  valueSlotWidth_ = metrics.horizontalAdvance(QStringLiteral("-0000.00"));
  texts_.clear();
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
  Refresh();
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
  Refresh();
}

void TrendsWindow::ShowWholeSession() {
  spanStep_ = kSpans.size();
  Refresh();
}

void TrendsWindow::ShowLastMinutes() {
  spanStep_ = kDefaultSpan;
  Refresh();
}

QString TrendsWindow::SpanCaption() const {
  if (WholeSession()) return QStringLiteral("Whole session");
  const device::WallMillis minutes = kSpans[spanStep_] / kMinute;
  if (minutes == 1) return QStringLiteral("Last minute");
  if (minutes < 60) return QStringLiteral("Last %1 minutes").arg(minutes);
  if (minutes == 60) return QStringLiteral("Last hour");
  return QStringLiteral("Last %1 hours").arg(minutes / 60);
}

std::optional<TrendsWindow::Aim> TrendsWindow::AimNow() const {
  const std::optional<device::WallMillis> first = history_.First();
  const std::optional<device::WallMillis> last = history_.Last();
  const int width = Graph(0).width();
  if (!first || !last || width < 2) return std::nullopt;
  const std::int64_t offset =
      static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(*last).offsetFromUtc()) * 1000;
  const int room = std::max(width / kRightRoomShare, 1);
  if (!WholeSession()) {
    const std::int64_t length = (kSpans[spanStep_] + width - 2) / (width - 1);
    Aim aim{length, FloorDiv(*last, length) + room, width, offset};
    // New values fill the room on the right first; the strips move on when it is used up,
    // by the room at once, so that moving costs once in a while, not with every value.
    if (aim_ && aim.SameColumns(*aim_) && FloorDiv(*last, length) <= aim_->right &&
        aim_->right < aim.right) {
      aim.right = aim_->right;
    }
    return aim;
  }
  const std::int64_t least = (*last - *first) / std::max(width - 1 - 2 * room, 1) + 1;
  const std::int64_t length = ColumnLengthAtLeast(least);
  return Aim{length, FloorDiv(*first, length) - room + width - 1, width, offset};
}

void TrendsWindow::Refresh() {
  shownVersion_ = history_.Version();
  sinceRefresh_.start();
  const std::optional<Aim> aim = AimNow();
  if (!aim || !aim_ || !gatheredLast_ || !aim->SameColumns(*aim_) || aim->right < aim_->right ||
      aim->right - aim_->right >= aim->width) {
    Restart();
    return;
  }
  const std::int64_t shift = aim->right - aim_->right;
  // Values since the last gathering lie in the column of its newest one and after.
  const std::int64_t from = traces_.ColumnOf(*gatheredLast_);
  std::vector<std::int64_t> before;
  before.reserve(traces_.Traces());
  for (std::size_t trace = 0; trace < traces_.Traces(); ++trace)
    before.push_back(traces_.LastColumn(trace));
  traces_.Advance(history_, aim->right, from);
  aim_ = aim;
  gatheredLast_ = history_.Last();
  for (std::size_t strip = 0; strip < strips_.size(); ++strip)
    MoveOn(*aim, strip, shift, from, before);
  MoveBandsOn(shift);
  if (QAccessible::isActive()) AnnounceStrips();
}

void TrendsWindow::MoveOn(const Aim& aim, std::size_t strip, std::int64_t shift, std::int64_t from,
                          const std::vector<std::int64_t>& lastColumns) {
  // A new scale, or lines that take or lose their dots, draw the strip anew.
  const std::optional<ValueScale> scale = StripScale(strip);
  bool anew = scale != scales_[strip];
  scales_[strip] = scale;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const bool dots = Dots(TraceOf(strip, line));
    anew = anew || dots != dots_[TraceOf(strip, line)];
    dots_[TraceOf(strip, line)] = dots;
  }
  if (anew) {
    update(StripArea(strip));
    legends_[strip] = LegendState(strip);
    return;
  }
  const QRect graph = Graph(strip);
  if (shift > 0) scroll(static_cast<int>(-shift), 0, graph);
  // A new value joins the one before it: the columns from there on change, and a dot
  // reaches one column either side.
  std::int64_t dirty = from - 1;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const std::size_t trace = TraceOf(strip, line);
    if (traces_.LastColumn(trace) >= from && lastColumns[trace] != TrendTraces::kNone) {
      dirty = std::min(dirty, lastColumns[trace] - 1);
    }
  }
  const int left = std::clamp(X(aim, dirty), graph.left(), graph.right());
  update(QRect(left, graph.top(), graph.right() - left + 1, graph.height()));
  // A new value alone is drawn in its slot; a new count of skipped values redraws the band.
  std::vector<float> legend = LegendState(strip);
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const std::size_t at = 3 * line;
    if (legend[at + 2] != legends_[strip][at + 2]) {
      update(LegendBand(strip));
    } else if (legend[at] != legends_[strip][at] || legend[at + 1] != legends_[strip][at + 1]) {
      update(ValueSlot(strip, line));
    }
  }
  legends_[strip] = std::move(legend);
}

void TrendsWindow::MoveBandsOn(std::int64_t shift) {
  // The mark names move with their marks; the caption changes with what was dropped.
  const std::pair<std::size_t, std::size_t> marks = MarksInView();
  if (marks != marksShown_ || (shift > 0 && marks.first != marks.second) ||
      history_.Dropped() != droppedShown_) {
    update(TopBand());
  }
  marksShown_ = marks;
  droppedShown_ = history_.Dropped();
  if (shift <= 0) return;
  // The time axis's labels stand at their moments: they move on with the strips, and near
  // the ends, where they come and go, they are drawn again.
  const QRect band = TimeBand();
  scroll(static_cast<int>(-shift), 0, band);
  const int ends = timeLabelWidth_ + static_cast<int>(shift) + kEdge + 2;
  update(QRect(band.left(), band.top(), Graph(0).left() + ends, band.height()));
  update(QRect(Graph(0).right() - ends, band.top(), band.right() - Graph(0).right() + ends,
               band.height()));
}

std::pair<std::size_t, std::size_t> TrendsWindow::MarksInView() const {
  if (!aim_) return {0, 0};
  const std::deque<device::TrendMark>& marks = history_.Marks();
  const auto before = [](const device::TrendMark& mark, device::WallMillis time) {
    return mark.time < time;
  };
  const auto from =
      std::lower_bound(marks.begin(), marks.end(), traces_.Left() * aim_->msPerColumn, before);
  const auto to =
      std::lower_bound(from, marks.end(), (aim_->right + 1) * aim_->msPerColumn, before);
  // Counted from the console's start, so that a dropped mark does not look like a move.
  const std::size_t dropped = static_cast<std::size_t>(history_.DroppedMarks());
  return {dropped + static_cast<std::size_t>(from - marks.begin()),
          dropped + static_cast<std::size_t>(to - marks.begin())};
}

std::vector<float> TrendsWindow::LegendState(std::size_t strip) const {
  std::vector<float> state;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const std::optional<float> latest = traces_.Latest(TraceOf(strip, line));
    state.push_back(latest ? 1.0f : 0.0f);
    state.push_back(latest.value_or(0));
    state.push_back(static_cast<float>(history_.Skipped(strips_[strip].lines[line].key)));
  }
  return state;
}

QString TrendsWindow::StripText(std::size_t strip) const {
  QStringList said;
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const std::optional<float> latest =
        aim_ ? traces_.Latest(TraceOf(strip, line)) : std::optional<float>();
    said << strips_[strip].lines[line].name + QChar(' ') +
                (latest ? ValueText(*latest) : QStringLiteral("none"));
  }
  return said.join(QStringLiteral(", "));
}

void TrendsWindow::AnnounceStrips() {
  spokenStrips_.resize(strips_.size());
  QAccessibleInterface* window = nullptr;
  for (std::size_t strip = 0; strip < strips_.size(); ++strip) {
    QString now = StripText(strip);
    if (now == spokenStrips_[strip]) continue;
    spokenStrips_[strip] = std::move(now);
    if (window == nullptr) window = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* shown =
        window != nullptr ? window->child(static_cast<int>(strip)) : nullptr;
    if (shown == nullptr) continue;
    QAccessibleEvent renamed(shown, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
  }
}

void TrendsWindow::Restart() {
  shownVersion_ = history_.Version();
  sinceRefresh_.start();
  aim_ = AimNow();
  gatheredLast_ = history_.Last();
  if (aim_) traces_.Gather(history_, aim_->msPerColumn, aim_->right, aim_->width);
  for (std::size_t strip = 0; strip < strips_.size(); ++strip) {
    scales_[strip] = aim_ ? StripScale(strip) : std::nullopt;
    for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line)
      dots_[TraceOf(strip, line)] = aim_ && Dots(TraceOf(strip, line));
    legends_[strip] = LegendState(strip);
  }
  marksShown_ = MarksInView();
  droppedShown_ = history_.Dropped();
  tickLabels_.clear();
  update();
  if (QAccessible::isActive()) AnnounceStrips();
}

std::optional<TrendsWindow::TimeRange> TrendsWindow::Shown() const {
  if (!aim_) return std::nullopt;
  return TimeRange{traces_.Left() * aim_->msPerColumn, (aim_->right + 1) * aim_->msPerColumn - 1};
}

QRect TrendsWindow::PlotArea(std::size_t strip) const {
  const int count = static_cast<int>(std::max<std::size_t>(strips_.size(), 1));
  // Above the strips, the caption's row and the marks' names' row.
  const int top = kEdge + 2 * bandHeight_;
  const int bottom = height() - kEdge - bandHeight_;
  const int each = std::max((bottom - top - kStripGap * (count - 1)) / count, legendHeight_ + 8);
  const int left = kEdge + axisWidth_;
  return QRect(left, top + static_cast<int>(strip) * (each + kStripGap),
               std::max(width() - kEdge - left, 8), each);
}

QRect TrendsWindow::Graph(std::size_t strip) const {
  return PlotArea(strip).adjusted(1, legendHeight_, -1, -kGraphFoot);
}

QRect TrendsWindow::LegendBand(std::size_t strip) const {
  const QRect plot = PlotArea(strip);
  return QRect(plot.left() + 1, plot.top() + 1, plot.width() - 2, legendHeight_ - 1);
}

QRect TrendsWindow::StripArea(std::size_t strip) const {
  const QRect plot = PlotArea(strip);
  // The axis numbers reach half a line above and below the frame.
  return QRect(0, plot.top() - bandHeight_ / 2, width(), plot.height() + bandHeight_);
}

QRect TrendsWindow::TopBand() const {
  return QRect(0, 0, width(), PlotArea(0).top());
}

QRect TrendsWindow::TimeBand() const {
  const int top = PlotArea(strips_.size() - 1).bottom() + 1;
  return QRect(0, top, width(), height() - top);
}

int TrendsWindow::X(const Aim& aim, std::int64_t column) const {
  return Graph(0).right() - static_cast<int>(aim.right - column);
}

std::int64_t TrendsWindow::ColumnAt(const Aim& aim, int x) const {
  return aim.right - (Graph(0).right() - x);
}

int TrendsWindow::Row(double value, const QRect& graph, const ValueScale& scale) {
  const double share = (value - scale.low) / (scale.high - scale.low);
  return graph.bottom() - static_cast<int>(std::lround(share * (graph.height() - 1)));
}

std::optional<QPoint> TrendsWindow::PositionOf(std::size_t strip, device::WallMillis time,
                                               double value) const {
  if (!aim_ || strip >= scales_.size()) return std::nullopt;
  const std::optional<ValueScale>& scale = scales_[strip];
  const std::int64_t column = traces_.ColumnOf(time);
  if (!scale || column < traces_.Left() || column > aim_->right) return std::nullopt;
  return QPoint(X(*aim_, column), Row(value, Graph(strip), *scale));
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

bool TrendsWindow::Dots(std::size_t trace) const {
  return traces_.Count(trace) * kPixelsPerDot < static_cast<std::size_t>(traces_.Width());
}

std::int64_t TrendsWindow::TickStep(const Aim& aim) const {
  return TimeStep(aim.msPerColumn * (aim.width - 1), aim.width, timeLabelWidth_ + 24);
}

std::vector<std::int64_t> TrendsWindow::Ticks(const Aim& aim, std::int64_t fromColumn,
                                              std::int64_t toColumn) const {
  return TimeTicks(fromColumn * aim.msPerColumn, (toColumn + 1) * aim.msPerColumn - 1,
                   TickStep(aim), aim.utcOffsetMs);
}

void TrendsWindow::paintEvent(QPaintEvent* event) {
  ++paints_;
  QPainter painter(this);
  // Each part of the region on its own: a few new columns and the legends are all that a
  // step on needs, however far apart they lie.
  for (const QRect& dirty : event->region()) {
    painter.setClipRect(dirty);
    painter.fillRect(dirty, palette().window());
    for (std::size_t strip = 0; strip < strips_.size(); ++strip) {
      if (StripArea(strip).intersects(dirty)) DrawStrip(painter, strip, dirty);
    }
    if (TopBand().intersects(dirty)) DrawTopBand(painter);
    if (TimeBand().intersects(dirty) && aim_) DrawTimeBand(painter, *aim_, dirty);
  }
}

void TrendsWindow::DrawStrip(QPainter& painter, std::size_t strip, const QRect& dirty) {
  const QRect plot = PlotArea(strip);
  if (plot.intersects(dirty)) painter.fillRect(plot & dirty, palette().base());
  // The numbers left of the frame, reaching half a line above and below it.
  const QRect numbers(0, plot.top() - bandHeight_ / 2, plot.left(), plot.height() + bandHeight_);
  const std::optional<ValueScale>& scale = scales_[strip];
  if (scale && numbers.intersects(dirty)) DrawAxisNumbers(painter, strip, *scale);
  const QRect columns = dirty & Graph(strip);
  if (aim_ && !columns.isEmpty()) {
    DrawColumns(painter, *aim_, strip, columns.left(), columns.right());
  }
  const QColor frame = palette().dark().color();
  for (const QRect& edge : {QRect(plot.left(), plot.top(), plot.width(), 1),
                            QRect(plot.left(), plot.bottom(), plot.width(), 1),
                            QRect(plot.left(), plot.top(), 1, plot.height()),
                            QRect(plot.right(), plot.top(), 1, plot.height())}) {
    if (edge.intersects(dirty)) painter.fillRect(edge & dirty, frame);
  }
  if (LegendBand(strip).intersects(dirty)) DrawLegend(painter, strip, dirty);
  if (!aim_ && strip == 0) {
    painter.setPen(kQuietText);
    painter.drawText(Graph(0), Qt::AlignCenter, QStringLiteral("No values yet"));
  }
}

void TrendsWindow::DrawColumns(QPainter& painter, const Aim& aim, std::size_t strip, int left,
                               int right) {
  const QRect graph = Graph(strip);
  const int width = right - left + 1;
  const std::int64_t from = ColumnAt(aim, left);
  const std::int64_t to = ColumnAt(aim, right);
  const std::optional<ValueScale>& scale = scales_[strip];
  // A line that runs in from a value the scale no longer holds stays inside the graph.
  painter.save();
  painter.setClipRect(QRect(left, graph.top(), width, graph.height()), Qt::IntersectClip);
  if (scale) {
    const int steps = static_cast<int>(std::lround((scale->high - scale->low) / scale->step));
    for (int n = 0; n <= steps; ++n)
      painter.fillRect(left, Row(scale->low + n * scale->step, graph, *scale), width, 1,
                       kGridColor);
  }
  for (const std::int64_t tick : Ticks(aim, from, to))
    painter.fillRect(X(aim, traces_.ColumnOf(tick)), graph.top(), 1, graph.height(), kGridColor);
  if (scale) {
    for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
      DrawTrace(painter, aim, TraceOf(strip, line), strips_[strip].lines[line].color, graph, *scale,
                from, to);
    }
  }
  const std::deque<device::TrendMark>& marks = history_.Marks();
  auto mark = std::lower_bound(
      marks.begin(), marks.end(), from * aim.msPerColumn,
      [](const device::TrendMark& held, device::WallMillis time) { return held.time < time; });
  for (; mark != marks.end() && traces_.ColumnOf(mark->time) <= to; ++mark) {
    painter.fillRect(X(aim, traces_.ColumnOf(mark->time)), graph.top(), 1, graph.height(),
                     kMarkColor);
  }
  if (!picturing_ && hovered_ && hovered_->strip == strip) {
    DrawHoverMarker(painter, aim, *hovered_, graph);
  }
  painter.restore();
}

// A trace in columns: each column with values a run from its lowest to its highest, each
// step between two such columns a run per column along the straight line from the one's
// last value to the other's first, and where values are few, a dot at each.
void TrendsWindow::DrawTrace(QPainter& painter, const Aim& aim, std::size_t trace,
                             const QColor& color, const QRect& graph, const ValueScale& scale,
                             std::int64_t from, std::int64_t to) {
  const auto run = [&](std::int64_t column, int y0, int y1) {
    if (column < from || column > to) return;
    painter.fillRect(X(aim, column), std::min(y0, y1), 1, std::abs(y1 - y0) + 1, color);
  };
  const QRect drawn(X(aim, from), graph.top(), X(aim, to) - X(aim, from) + 1, graph.height());
  const auto dot = [&](std::int64_t column, const TraceColumn& held) {
    if (!dots_[trace] || column < from - 1 || column > to + 1) return;
    painter.fillRect(QRect(X(aim, column) - 1, Row(held.last, graph, scale) - 1, 3, 3) & drawn,
                     color);
  };
  // The column with values before `from`, where the line into `from` starts: in the span, or
  // the last one that left it on the left.
  const TraceColumn* previous = nullptr;
  std::int64_t previousColumn = 0;
  for (std::int64_t column = from - 1; column >= traces_.Left() && previous == nullptr; --column) {
    previous = traces_.At(trace, column);
    previousColumn = column;
  }
  if (previous == nullptr && traces_.Before(trace) != nullptr) {
    previous = traces_.Before(trace);
    previousColumn = traces_.BeforeColumn(trace);
  }
  if (previous != nullptr) dot(previousColumn, *previous);
  for (std::int64_t column = from; column <= traces_.Right(); ++column) {
    const TraceColumn* held = traces_.At(trace, column);
    if (held == nullptr) continue;
    // The run of this column: its values, and the last step of the line that comes in.
    int top = Row(held->high, graph, scale);
    int bottom = Row(held->low, graph, scale);
    if (previous != nullptr && held->firstTime - previous->lastTime <= TrendTraces::kGapMs) {
      const int y0 = Row(previous->last, graph, scale);
      const int y1 = Row(held->first, graph, scale);
      const std::int64_t steps = column - previousColumn;
      const auto along = [&](std::int64_t step) {
        return y0 + static_cast<int>(std::lround((y1 - y0) * static_cast<double>(step) /
                                                 static_cast<double>(steps)));
      };
      for (std::int64_t step = 1; step < steps; ++step)
        run(previousColumn + step, along(step - 1), along(step));
      top = std::min(top, along(steps - 1));
      bottom = std::max(bottom, along(steps - 1));
    }
    run(column, top, bottom);
    dot(column, *held);
    previous = held;
    previousColumn = column;
    if (column > to) break;  // the line out of `to` is drawn
  }
}

void TrendsWindow::DrawAxisNumbers(QPainter& painter, std::size_t strip, const ValueScale& scale) {
  const QRect graph = Graph(strip);
  const QFontMetrics metrics(font());
  painter.setPen(palette().text().color());
  int lastLabel = graph.bottom() + metrics.height();
  const int steps = static_cast<int>(std::lround((scale.high - scale.low) / scale.step));
  for (int n = 0; n <= steps; ++n) {
    const double value = scale.low + n * scale.step;
    const int y = Row(value, graph, scale);
    // Labels at least a line apart; the rest keep their grid line.
    if (lastLabel - y < metrics.height()) continue;
    lastLabel = y;
    DrawText(painter, QRect(kEdge, y - metrics.height() / 2, axisWidth_ - 4, metrics.height()),
             Qt::AlignRight | Qt::AlignVCenter, ValueText(value));
  }
}

QRect TrendsWindow::NameSlot(std::size_t strip, std::size_t line) const {
  const QRect band = LegendBand(strip);
  int x = band.left() + kTagPadding;
  for (std::size_t before = 0; before < line; ++before)
    x = ValueSlot(strip, before).right() + 1 + 3 * kTagPadding;
  return QRect(x, band.top(), TextWidth(strips_[strip].lines[line].name) + kTagPadding,
               band.height());
}

QRect TrendsWindow::ValueSlot(std::size_t strip, std::size_t line) const {
  const QRect name = NameSlot(strip, line);
  return QRect(name.right() + 1, name.top(), valueSlotWidth_, name.height());
}

void TrendsWindow::DrawLegend(QPainter& painter, std::size_t strip, const QRect& dirty) {
  const QRect band = LegendBand(strip);
  for (std::size_t line = 0; line < strips_[strip].lines.size(); ++line) {
    const TrendLine& shown = strips_[strip].lines[line];
    painter.setPen(shown.color);
    const QRect name = NameSlot(strip, line);
    if (name.intersects(dirty))
      DrawText(painter, name, Qt::AlignLeft | Qt::AlignVCenter, shown.name);
    const std::optional<float> latest =
        aim_ ? traces_.Latest(TraceOf(strip, line)) : std::optional<float>();
    const QRect value = ValueSlot(strip, line);
    if (latest && value.intersects(dirty)) {
      DrawNumber(painter, value, shown.color, ValueText(*latest));
    }
  }
  const QString skipped = SkippedText(strip);
  const int skippedWidth = TextWidth(skipped) + 2 * kTagPadding;
  const QRect corner(band.right() - skippedWidth, band.top(), skippedWidth, band.height());
  if (corner.intersects(dirty)) {
    bool any = false;
    for (const TrendLine& line : strips_[strip].lines)
      any = any || history_.Skipped(line.key) > 0;
    painter.setPen(any ? kSkippedText : kQuietText);
    DrawText(painter, corner, Qt::AlignCenter, skipped);
  }
  if (picturing_ || !hovered_ || hovered_->strip != strip) return;
  const QString readout = Readout();
  const int readoutWidth = TextWidth(readout) + 2 * kTagPadding;
  const QRect tag(corner.left() - readoutWidth - 12, band.top(), readoutWidth, band.height());
  painter.fillRect(tag, palette().dark());
  painter.fillRect(tag.adjusted(1, 1, -1, -1), palette().base());
  painter.setPen(strips_[strip].lines[hovered_->line].color);
  DrawText(painter, tag, Qt::AlignCenter, readout);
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

QString TrendsWindow::Caption() const {
  QString caption = SpanCaption();
  if (history_.Dropped() > 0) {
    caption += QStringLiteral("; the oldest %1 values dropped").arg(history_.Dropped());
  }
  return caption;
}

QRect TrendsWindow::CaptionArea() const {
  return QRect(kEdge, kEdge, std::min(TextWidth(Caption()) + 2, width() - 2 * kEdge),
               bandHeight_ - 2);
}

std::vector<TrendsWindow::PlacedName> TrendsWindow::MarkNames() const {
  std::vector<PlacedName> placed;
  if (!aim_) return placed;
  const std::deque<device::TrendMark>& marks = history_.Marks();
  const auto from = std::lower_bound(
      marks.begin(), marks.end(), traces_.Left() * aim_->msPerColumn,
      [](const device::TrendMark& mark, device::WallMillis time) { return mark.time < time; });
  // The names have a row of their own below the caption, just above the strips, so that a
  // mark at the session's start cannot run into it.
  const int top = kEdge + bandHeight_;
  int namesEnd = -1;
  for (auto mark = from; mark != marks.end() && traces_.ColumnOf(mark->time) <= aim_->right;
       ++mark) {
    const int x = X(*aim_, traces_.ColumnOf(mark->time));
    QString name = QString::fromStdString(mark->name);
    const int nameWidth = TextWidth(name) + 2;
    // A name that would run into the one before it is left out; its line stays.
    const int left = std::max(std::min(x - nameWidth / 2, width() - kEdge - nameWidth), kEdge);
    if (left <= namesEnd) continue;
    placed.push_back({QRect(left, top, nameWidth, bandHeight_ - 2), std::move(name)});
    namesEnd = placed.back().area.right() + 2;
  }
  return placed;
}

std::vector<QRect> TrendsWindow::MarkNameAreas() const {
  std::vector<QRect> areas;
  for (const PlacedName& name : MarkNames())
    areas.push_back(name.area);
  return areas;
}

void TrendsWindow::DrawTopBand(QPainter& painter) {
  painter.setPen(kQuietText);
  DrawText(painter, QRect(kEdge, kEdge, width() - 2 * kEdge, bandHeight_ - 2),
           Qt::AlignLeft | Qt::AlignVCenter, Caption());
  painter.setPen(kMarkColor);
  for (const PlacedName& name : MarkNames()) {
    painter.fillRect(name.area, palette().window());
    DrawText(painter, name.area, Qt::AlignCenter, name.text);
  }
}

void TrendsWindow::DrawTimeBand(QPainter& painter, const Aim& aim, const QRect& dirty) {
  const QFontMetrics metrics(font());
  const std::int64_t step = TickStep(aim);
  const QString format = step < kMinute          ? QStringLiteral("HH:mm:ss")
                         : step < 1440 * kMinute ? QStringLiteral("HH:mm")
                                                 : QStringLiteral("d MMM");
  painter.setPen(palette().text().color());
  // Every label that fits wholly inside the window, where its moment is: the band moves on
  // with the strips, and the parts near its ends are drawn again as labels come and go. The
  // time step keeps the labels apart.
  const std::int64_t reach = timeLabelWidth_ / 2 + 1;
  const int top = TimeBand().top() + 3;
  for (const std::int64_t tick :
       Ticks(aim, ColumnAt(aim, dirty.left()) - reach, ColumnAt(aim, dirty.right()) + reach)) {
    auto label = tickLabels_.constFind(tick);
    if (label == tickLabels_.constEnd()) {
      if (tickLabels_.size() >= 256) tickLabels_.clear();
      label = tickLabels_.insert(tick, QDateTime::fromMSecsSinceEpoch(tick).toString(format));
    }
    const int textWidth = TextWidth(*label);
    const QRect area(X(aim, traces_.ColumnOf(tick)) - textWidth / 2, top, textWidth,
                     metrics.height());
    if (area.left() < kEdge || area.right() >= width() - kEdge) continue;
    if (area.intersects(dirty)) DrawText(painter, area, Qt::AlignCenter, *label);
  }
}

void TrendsWindow::DrawHoverMarker(QPainter& painter, const Aim& aim, const Hover& hover,
                                   const QRect& graph) {
  const std::optional<ValueScale>& scale = scales_[hover.strip];
  if (!scale) return;
  // Also where it has left the span: what stays in it of the marker is drawn.
  const QPoint at(X(aim, traces_.ColumnOf(hover.point.time)),
                  Row(hover.point.value, graph, *scale));
  painter.fillRect(at.x(), graph.top(), 1, graph.height(), kHoverLine);
  const QColor color = strips_[hover.strip].lines[hover.line].color;
  const QRect box(at.x() - 4, at.y() - 4, 9, 9);
  painter.fillRect(box.left(), box.top(), box.width(), 2, color);
  painter.fillRect(box.left(), box.bottom() - 1, box.width(), 2, color);
  painter.fillRect(box.left(), box.top(), 2, box.height(), color);
  painter.fillRect(box.right() - 1, box.top(), 2, box.height(), color);
}

void TrendsWindow::DrawNumber(QPainter& painter, const QRect& area, const QColor& color,
                              const QString& number) const {
  int x = area.left();
  for (const QChar character : number) {
    const QImage& glyph = Glyph(character, color);
    painter.drawImage(x, area.top() + (area.height() - glyph.height()) / 2, glyph);
    x += glyph.width();
  }
}

const QImage& TrendsWindow::Glyph(QChar character, const QColor& color) const {
  const std::pair<QRgb, char16_t> key{color.rgba(), character.unicode()};
  const auto held = glyphs_.constFind(key);
  if (held != glyphs_.constEnd()) return *held;
  const QFontMetrics metrics(font());
  QImage glyph(std::max(metrics.horizontalAdvance(character), 1), metrics.height(),
               QImage::Format_ARGB32_Premultiplied);
  glyph.fill(Qt::transparent);
  QPainter drawing(&glyph);
  drawing.setFont(font());
  drawing.setPen(color);
  drawing.drawText(glyph.rect(), Qt::AlignLeft | Qt::AlignVCenter, QString(character));
  drawing.end();
  return *glyphs_.insert(key, glyph);
}

const QStaticText& TrendsWindow::Text(const QString& text) const {
  const auto held = texts_.constFind(text);
  if (held != texts_.constEnd()) return *held;
  // Values wander: a full cache starts over rather than grow.
  if (texts_.size() >= 1024) texts_.clear();
  QStaticText laidOut(text);
  laidOut.setTextFormat(Qt::PlainText);
  laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
  laidOut.prepare(QTransform(), font());
  return *texts_.insert(text, laidOut);
}

int TrendsWindow::TextWidth(const QString& text) const {
  return static_cast<int>(std::ceil(Text(text).size().width()));
}

void TrendsWindow::DrawText(QPainter& painter, const QRect& area, int flags,
                            const QString& text) const {
  const QStaticText& laidOut = Text(text);
  const QSizeF size = laidOut.size();
  double x = area.left();
  if ((flags & Qt::AlignRight) != 0) x = area.right() + 1 - size.width();
  if ((flags & Qt::AlignHCenter) != 0) x = area.left() + (area.width() - size.width()) / 2;
  const double y = area.top() + (area.height() - size.height()) / 2;
  painter.drawStaticText(QPointF(std::round(x), std::round(y)), laidOut);
}

}  // namespace tamrin::widgets
