#pragma once

#include <QFont>
#include <QRect>
#include <QTextLayout>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/PaneLines.h"

namespace tamrin::platform {

// A read-only multi-line pane that draws its lines itself, for text that changes with every
// refresh: each line is laid out once when it changes, and a refresh redraws only what
// changed. Long lines wrap; when the lines outgrow the pane the newest stay in view.
class LinePane final : public QWidget, public PaneLines {
 public:
  LinePane(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font);

  // The lines as the operator sees them, one per paragraph.
  QString ShownText() const;
  std::uint64_t Refreshes() const { return refreshes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refresh() override;
  std::unique_ptr<QTextLayout> LayOut(std::string_view line) const;
  QRect TextArea() const;
  // The height of lines [first, last) as laid out.
  qreal HeightOf(std::size_t first, std::size_t last) const;

  std::vector<std::unique_ptr<QTextLayout>> layouts_;
  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::platform
