#include "widgets/LinePane.h"

#include <QAccessible>

#include "widgets/DisplayText.h"

namespace tamrin::widgets {

LinePane::LinePane(QWidget* parent, const device::LineList& lines, const QRect& geometry,
                   const QFont& font)
    : TextLinesView(parent, true, QMargins(4, 3, 4, 4)), lines_(lines) {
  setGeometry(geometry);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  InstallAccessibility();
}

QString LinePane::Text() const {
  return DisplayLines(lines_, 0).join(QChar('\n'));
}

void LinePane::Show(device::LineChange change) {
  if (!change.cleared && change.from >= Count()) return;
  ++refreshes_;
  Replace(change.from, DisplayLines(lines_, change.from));
  if (QAccessible::isActive()) {
    announcer_.Say(this, Text());
  } else {
    announcer_.Forget();
  }
}

}  // namespace tamrin::widgets
