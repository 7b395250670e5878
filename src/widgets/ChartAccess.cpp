// The chart for those who do not see it: what it shows in words, and its menu from the keys.
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <algorithm>

#include "widgets/Accessible.h"
#include "widgets/Chart.h"

namespace tamrin::widgets {

namespace {

// A reader hears a description at most this often: the ring changes 250 times a second.
constexpr int kDescribePeriodMs = 1000;

bool IsMenuKey(const QKeyEvent& key) {
  return (key.key() == Qt::Key_Menu && key.modifiers() == Qt::NoModifier) ||
         (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier);
}

}  // namespace

void Chart::SetUpAccess() {
  InstallAccessibility();
  describeLater_.setSingleShot(true);
  QObject::connect(&describeLater_, &QTimer::timeout, this, [this] {
    if (QAccessible::isActive()) Describe();
  });
  // The window's keys that no control takes come here: the chart takes no focus.
  if (parentWidget() != nullptr) parentWidget()->installEventFilter(this);
}

QString Chart::Description() const {
  if (description_.isEmpty()) description_ = DescribeNow();
  return description_;
}

QString Chart::DescribeNow() const {
  const std::vector<QPointF>& points = ShownPoints();
  QStringList parts;
  if (!accessibleName().isEmpty()) parts << accessibleName();
  if (frozen_) parts << QStringLiteral("frozen");
  parts << QStringLiteral("%1 points").arg(points.size());
  if (!points.empty()) {
    const std::size_t next = frozen_ ? frozenWrite_ : (writePosition_ ? writePosition_() : 0);
    const std::size_t last = (next + points.size() - 1) % points.size();
    const auto [lowest, highest] =
        std::minmax_element(points.begin(), points.end(),
                            [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    parts << QStringLiteral("last value %1").arg(points[last].y())
          << QStringLiteral("range %1 to %2").arg(lowest->y()).arg(highest->y());
  }
  return parts.join(QStringLiteral(", "));
}

void Chart::Describe() {
  if (described_.isValid() && described_.elapsed() < kDescribePeriodMs) {
    if (!describeLater_.isActive())
      describeLater_.start(static_cast<int>(kDescribePeriodMs - described_.elapsed()));
    return;
  }
  described_.start();
  QString now = DescribeNow();
  if (now == description_) return;
  description_ = std::move(now);
  QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&changed);
}

void Chart::PopMenuFromKeys() {
  if (menu_.isVisible()) return;
  menu_.popup(mapToGlobal(PlotArea().topLeft() + QPoint(4, 4)));
  if (!menu_.actions().isEmpty()) menu_.setActiveAction(menu_.actions().constFirst());
}

bool Chart::eventFilter(QObject* watched, QEvent* event) {
  if (watched != parentWidget()) return false;
  if (event->type() == QEvent::ContextMenu) {
    // The keyboard's menu from a control without its own: a button, the check box.
    if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard)
      return false;
    PopMenuFromKeys();
    return true;
  }
  if (event->type() == QEvent::KeyPress && IsMenuKey(*static_cast<QKeyEvent*>(event))) {
    // Not every system makes these keys a menu request: the focused control is asked first,
    // and a report pane opens its editor's menu; the others pass it back here.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || focus == parentWidget() || !parentWidget()->isAncestorOf(focus)) {
      PopMenuFromKeys();
    } else {
      const QPoint middle = focus->rect().center();
      QContextMenuEvent menu(QContextMenuEvent::Keyboard, middle, focus->mapToGlobal(middle));
      QApplication::sendEvent(focus, &menu);
    }
    return true;
  }
  return false;
}

}  // namespace tamrin::widgets
