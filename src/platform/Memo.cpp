#include "platform/Memo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/DisplayText.h"

namespace tamrin::platform {

Memo::Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font)
    : QPlainTextEdit(parent), PaneLines(pacer) {
  setGeometry(geometry);
  setFont(font);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The report panes keep every line until Reset; an undo history would keep them twice.
  setUndoRedoEnabled(false);
  setTabChangesFocus(true);
  setFocusPolicy(Qt::StrongFocus);
}

void Memo::Refresh() {
  ++refreshes_;
  QScrollBar* scroll = verticalScrollBar();
  const bool followEnd = scroll->value() == scroll->maximum();
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  std::size_t from = FirstChanged();
  if (WasCleared()) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    onScreen_ = 0;
    from = 0;
  } else if (from < onScreen_) {
    // Take back the lines that changed since they were drawn, with the break before them.
    const QTextBlock first = doc->findBlockByNumber(static_cast<int>(from));
    if (first.isValid()) {
      cursor.setPosition(from == 0 ? 0 : first.position() - 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
  }
  QString text;
  for (std::size_t i = from; i < Count(); ++i) {
    if (i > 0) text.append(QChar('\n'));
    text.append(DisplayText(Line(i)));
  }
  cursor.movePosition(QTextCursor::End);
  // Text the operator typed at the end stays on its own line.
  if (from == 0 && !doc->isEmpty() && !text.isEmpty()) text.prepend(QChar('\n'));
  cursor.insertText(text);
  cursor.endEditBlock();
  onScreen_ = Count();
  Shown();
  if (followEnd) scroll->setValue(scroll->maximum());
}

}  // namespace tamrin::platform
