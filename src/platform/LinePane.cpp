#include "platform/LinePane.h"

namespace tamrin::platform {

LinePane::LinePane(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font)
    : TextLinesView(parent, true, QMargins(4, 3, 4, 4)), PaneLines(pacer) {
  setGeometry(geometry);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
}

void LinePane::Refresh() {
  ++refreshes_;
  const std::size_t from = WasCleared() ? 0 : FirstChanged();
  Replace(from, DisplayLines(from));
  Shown();
}

}  // namespace tamrin::platform
