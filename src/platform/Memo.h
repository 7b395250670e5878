#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRect>
#include <cstdint>

#include "platform/PaneLines.h"

namespace tamrin::platform {

// An editable multi-line pane: its lines as the code wrote them, and their screen image in
// a text editor that the operator may type into, brought up to date at most once per
// refresh period. No scroll bars; long lines wrap; the newest line stays in view while the
// operator looks at the end.
class Memo final : public QPlainTextEdit, public PaneLines {
 public:
  Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font);

  QString ShownText() const { return toPlainText(); }
  std::uint64_t Refreshes() const { return refreshes_; }

 private:
  void Refresh() override;

  // Lines of the model on screen; those from FirstChanged() on are redrawn.
  std::size_t onScreen_ = 0;
  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::platform
