#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRect>
#include <cstdint>
#include <string_view>

#include "device/LineList.h"
#include "platform/RefreshPacer.h"

namespace tamrin::platform {

// A multi-line pane: a byte-exact list of lines that the code reads and writes, and its
// screen image, brought up to date at most once per refresh period. No scroll bars; long
// lines wrap; the newest line stays in view while the operator looks at the end.
class Memo final : public QPlainTextEdit, private Refreshable {
 public:
  Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font);

  std::size_t Count() const { return lines_.Count(); }
  std::string_view Line(std::size_t index) const { return lines_.Line(index); }
  std::string_view Last() const { return lines_.Last(); }
  std::size_t LastLength() const { return lines_.LastLength(); }
  const device::LineList& Lines() const { return lines_; }

  void AppendToLast(char byte);
  void Append(std::string_view line);
  void Clear();

  std::uint64_t Refreshes() const { return refreshes_; }

 private:
  void Refresh() override;

  device::LineList lines_;
  // Lines [0, shown_) are on screen as they stand in the model; the rest is redrawn.
  std::size_t shown_ = 0;
  // Lines of the model the screen holds, shown_ of them current.
  std::size_t onScreen_ = 0;
  bool cleared_ = false;
  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::platform
