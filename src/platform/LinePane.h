#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>

#include "platform/PaneLines.h"
#include "platform/TextLinesView.h"

namespace tamrin::platform {

// A read-only multi-line pane that draws its lines itself, for text that changes with every
// refresh: each line is laid out once when it changes, and a refresh redraws only what
// changed. Long lines wrap; when the lines outgrow the pane the newest stay in view.
class LinePane final : public TextLinesView, public PaneLines {
 public:
  LinePane(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font);

  using PaneLines::Count;
  using TextLinesView::ShownText;
  std::uint64_t Refreshes() const { return refreshes_; }

 private:
  void Refresh() override;

  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::platform
