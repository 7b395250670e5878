#include "platform/LinePane.h"

#include "platform/DisplayText.h"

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
  QStringList changed;
  for (std::size_t i = from; i < PaneLines::Count(); ++i)
    changed << DisplayText(Line(i));
  Replace(from, changed);
  Shown();
}

}  // namespace tamrin::platform
