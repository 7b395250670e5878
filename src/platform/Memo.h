#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QRect>
#include <cstdint>

#include "platform/PaneLines.h"
#include "platform/TextLinesView.h"

namespace tamrin::platform {

// An editable multi-line pane: its lines as the code wrote them, and their screen image,
// brought up to date at most once per refresh period. No scroll bars; long lines wrap; the
// newest line stays in view while the operator looks at the end.
//
// A text editor lays out and repaints far more than a growing list of lines needs, so
// while the operator is elsewhere the pane shows its newest paragraphs in a view of its own,
// laid over the editor, and the editor catches up only when the operator comes to it: a
// click, Tab or the mouse wheel hands the pane to the editor, scrolled to the end; leaving
// the pane shows the editor's text, typing included, in the view again.
class Memo final : public QPlainTextEdit, public PaneLines {
 public:
  Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font);

  // Everything the operator can scroll through: the editor's text, brought up to date.
  QString ShownText();
  // What the pane shows while the operator is elsewhere: its newest paragraphs.
  QString ViewText() const { return view_.ShownText(); }
  bool Editing() const { return editing_; }
  std::uint64_t Refreshes() const { return refreshes_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Refresh() override;
  void RefreshView(std::size_t from);
  // Brings the editor's document up to the lines.
  void SyncEditor();
  void StartEditing();
  void StopEditing();

  TextLinesView view_;
  bool editing_ = false;
  std::uint64_t refreshes_ = 0;
  // The editor: lines of the model in its document, the first of them to write again, and
  // whether the model was cleared since it last caught up.
  std::size_t synced_ = 0;
  std::size_t rewriteFrom_ = SIZE_MAX;
  bool editorCleared_ = false;
  // The view: paragraphs taken from the editor when the operator left, then model lines
  // from this index on.
  std::size_t viewFromEditor_ = 0;
  std::size_t viewFirstLine_ = 0;
};

}  // namespace tamrin::platform
