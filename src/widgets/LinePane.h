#pragma once

#include <QFont>
#include <QRect>
#include <cstdint>
#include <string_view>

#include "device/LineList.h"
#include "widgets/Accessible.h"
#include "widgets/TextLinesView.h"

namespace tamrin::widgets {

// A read-only multi-line pane over a list of lines that changes with every refresh: each
// line is laid out once when it changes, and a refresh redraws only what changed. Long
// lines wrap; when the lines outgrow the pane the newest stay in view.
class LinePane final : public TextLinesView {
 public:
  LinePane(QWidget* parent, const device::LineList& lines, const QRect& geometry,
           const QFont& font);

  // The lines it shows, byte-exact.
  const device::LineList& Lines() const { return lines_; }
  std::size_t Count() const { return lines_.Count(); }
  std::string_view Line(std::size_t index) const { return lines_.Line(index); }
  std::string_view Last() const { return lines_.Last(); }
  std::size_t LastLength() const { return lines_.LastLength(); }

  // Brings the screen up to the lines, given what changed since the last call.
  void Show(device::LineChange change);
  std::uint64_t Refreshes() const { return refreshes_; }
  // Every line, the newest last, as a screen reader reads them.
  QString Text() const;

 private:
  const device::LineList& lines_;
  TextAnnouncer announcer_;
  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::widgets
