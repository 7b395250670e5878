// The trends window's tools: the value nearest the mouse, the wheel's zoom, and its menu with
// the spans and the saves.
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <limits>

#include "widgets/TrendsWindow.h"

namespace tamrin::widgets {

namespace {

// How far from the mouse, in pixels along the time axis, a value can be to be the nearest.
constexpr int kHoverReach = 8;
// One notch of a mouse wheel.
constexpr int kWheelNotch = 120;

}  // namespace

void TrendsWindow::BuildMenu() {
  // The keys beside them are the window's own, as the wheel's zoom is.
  menu_.addAction(QStringLiteral("Zoom in\t+"), this, [this] { ZoomIn(); });
  menu_.addAction(QStringLiteral("Zoom out\t-"), this, [this] { ZoomOut(); });
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("Last 5 minutes"), this, [this] { ShowLastMinutes(); });
  menu_.addAction(QStringLiteral("Whole session"), this, [this] { ShowWholeSession(); });
  menu_.addSeparator();
  menu_.addAction(QStringLiteral("Save picture\u2026"), this, [this] {
    const QString path = prompt_.Ask(this, QStringLiteral("Save picture"),
                                     QStringLiteral("trends.png"), PictureFilter());
    if (path.isEmpty()) return;
    if (const Result<> saved = SavePicture(path); !saved) ReportError(path, saved.Reason());
  });
  menu_.addAction(QStringLiteral("Save values\u2026"), this, [this] {
    const QString path = prompt_.Ask(this, QStringLiteral("Save values"),
                                     QStringLiteral("trends.csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    if (const Result<> saved = SaveValues(path); !saved) ReportError(path, saved.Reason());
  });
}

void TrendsWindow::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) {
    PopMenuFromKeys();
  } else {
    menu_.popup(event->globalPos());
  }
}

void TrendsWindow::PopMenuFromKeys() {
  if (menu_.isVisible()) return;
  menu_.popup(mapToGlobal(PlotArea(0).topLeft() + QPoint(4, 4)));
  if (!menu_.actions().isEmpty()) menu_.setActiveAction(menu_.actions().constFirst());
}

void TrendsWindow::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers =
      event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  const int key = event->key();
  if ((key == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) ||
      (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    PopMenuFromKeys();
  } else if (modifiers == Qt::NoModifier && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
    ZoomIn();
  } else if (modifiers == Qt::NoModifier && key == Qt::Key_Minus) {
    ZoomOut();
  } else {
    QWidget::keyPressEvent(event);
  }
}

void TrendsWindow::wheelEvent(QWheelEvent* event) {
  // Notches add up, so that a touchpad's small steps zoom as a wheel's do.
  wheelTurn_ += event->angleDelta().y();
  for (; wheelTurn_ >= kWheelNotch; wheelTurn_ -= kWheelNotch)
    ZoomIn();
  for (; wheelTurn_ <= -kWheelNotch; wheelTurn_ += kWheelNotch)
    ZoomOut();
  event->accept();
}

void TrendsWindow::mouseMoveEvent(QMouseEvent* event) {
  HoverAt(event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

void TrendsWindow::leaveEvent(QEvent* event) {
  SetHovered(std::nullopt);
  QWidget::leaveEvent(event);
}

void TrendsWindow::HoverAt(QPoint position) {
  std::size_t strip = 0;
  while (strip < strips_.size() && !Graph(strip).contains(position))
    ++strip;
  if (!aim_ || strip == strips_.size() || !scales_[strip]) {
    SetHovered(std::nullopt);
    return;
  }
  const QRect graph = Graph(strip);
  const ValueScale& scale = *scales_[strip];
  const Aim& aim = *aim_;
  const std::int64_t length = aim.msPerColumn;
  const std::size_t from =
      history_.FirstAtOrAfter(ColumnAt(aim, position.x() - kHoverReach) * length);
  const std::size_t to =
      history_.FirstAtOrAfter((ColumnAt(aim, position.x() + kHoverReach) + 1) * length);
  std::optional<Hover> nearest;
  long best = std::numeric_limits<long>::max();
  const std::vector<TrendLine>& lines = strips_[strip].lines;
  history_.ForEach(from, to, [&](const device::TrendPoint& point) {
    for (std::size_t line = 0; line < lines.size(); ++line) {
      if (lines[line].key != point.key) continue;
      const long dx = X(aim, traces_.ColumnOf(point.time)) - position.x();
      const long dy = Row(point.value, graph, scale) - position.y();
      if (dx * dx + dy * dy <= best) {
        best = dx * dx + dy * dy;
        nearest = Hover{strip, line, point};
      }
    }
  });
  SetHovered(nearest);
}

void TrendsWindow::SetHovered(std::optional<Hover> hover) {
  const auto same = [](const std::optional<Hover>& a, const std::optional<Hover>& b) {
    if (!a || !b) return !a && !b;
    return a->strip == b->strip && a->line == b->line && a->point == b->point;
  };
  if (same(hover, hovered_)) return;
  update(HoverArea(hovered_));
  hovered_ = hover;
  update(HoverArea(hovered_));
}

QRect TrendsWindow::HoverArea(const std::optional<Hover>& hover) const {
  if (!hover || !aim_) return {};
  const QRect graph = Graph(hover->strip);
  const int x = X(*aim_, traces_.ColumnOf(hover->point.time));
  return QRect(x - 4, graph.top(), 9, graph.height()).united(LegendBand(hover->strip));
}

QString TrendsWindow::Readout() const {
  if (!hovered_) return {};
  const TrendLine& line = strips_[hovered_->strip].lines[hovered_->line];
  return QStringLiteral("%1 %2 at %3")
      .arg(line.name, QString::number(hovered_->point.value, 'g', 7),
           QDateTime::fromMSecsSinceEpoch(hovered_->point.time)
               .toString(QStringLiteral("HH:mm:ss")));
}

QImage TrendsWindow::Picture() {
  return PictureOf(*this, picturing_);
}

Result<> TrendsWindow::SavePicture(const QString& path) {
  return widgets::SavePicture(*this, picturing_, path, QStringLiteral("Tamrin trends"));
}

Result<> TrendsWindow::SaveValues(const QString& path) {
  if (!valuesText_) return Failure{"there is nothing to save the values with"};
  return SaveText(path, valuesText_());
}

void TrendsWindow::ReportError(const QString& file, const std::string& reason) const {
  if (onError_) onError_(QDir::toNativeSeparators(file).toStdString(), reason);
}

}  // namespace tamrin::widgets
