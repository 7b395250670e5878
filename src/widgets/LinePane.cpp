#include "widgets/LinePane.h"

#include "widgets/DisplayText.h"

namespace tamrin::widgets {

LinePane::LinePane(QWidget* parent, const device::LineList& lines, const QRect& geometry,
                   const QFont& font)
    : TextLinesView(parent, true, QMargins(4, 3, 4, 4)), lines_(lines) {
  setGeometry(geometry);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
}

void LinePane::Show(device::LineChange change) {
  if (!change.cleared && change.from >= Count()) return;
  ++refreshes_;
  Replace(change.from, DisplayLines(lines_, change.from));
}

}  // namespace tamrin::widgets
