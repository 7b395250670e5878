#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRect>
#include <cstdint>
#include <string_view>

#include "device/LineList.h"
#include "widgets/Accessible.h"
#include "widgets/TextLinesView.h"

namespace tamrin::widgets {

// An editable multi-line pane over a list of lines. No scroll bars; long lines wrap; the
// newest line stays in view while the operator looks at the end.
//
// A text editor lays out and repaints far more than a growing list of lines needs, so
// while the operator is elsewhere the pane is a read-only view of its newest lines, drawn
// by itself. A click, Tab or the mouse wheel hands the pane to an editor, filled from the
// lines and scrolled to the end; new lines keep arriving there. When the operator leaves,
// the editor's text, typing included, becomes the pane's lines.
class Memo final : public QPlainTextEdit {
 public:
  Memo(QWidget* parent, device::LineList& lines, const QRect& geometry, const QFont& font);

  // The lines it shows, byte-exact.
  const device::LineList& Lines() const { return lines_; }
  std::size_t Count() const { return lines_.Count(); }
  std::string_view Line(std::size_t index) const { return lines_.Line(index); }
  std::string_view Last() const { return lines_.Last(); }

  // Brings the screen up to the lines, given what changed since the last call.
  void Show(device::LineChange change);
  // Everything the operator can scroll through: the editor's text while editing, otherwise
  // what the editor would be filled with.
  QString ShownText() const;
  // What the pane shows while the operator is elsewhere: its newest lines.
  QString ViewText() const { return view_.ShownText(); }
  bool Editing() const { return editing_; }
  std::uint64_t Refreshes() const { return refreshes_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowInView(device::LineChange change);
  void ShowInEditor(device::LineChange change);
  void StartEditing();
  void StopEditing();

  device::LineList& lines_;
  TextLinesView view_;
  // The list's index of the view's first paragraph: the view holds only the newest lines.
  std::size_t viewFirstLine_ = 0;
  bool editing_ = false;
  std::uint64_t refreshes_ = 0;
  // While edited, the editor tells a screen reader of its own changes.
  TextAnnouncer announcer_;
};

}  // namespace tamrin::widgets
