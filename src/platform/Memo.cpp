#include "platform/Memo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/DisplayText.h"

namespace tamrin::platform {

Memo::Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font)
    : QPlainTextEdit(parent), Refreshable(pacer) {
  setGeometry(geometry);
  setFont(font);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // The report panes keep every line until Reset; an undo history would keep them twice.
  setUndoRedoEnabled(false);
  setFocusPolicy(Qt::StrongFocus);
}

void Memo::AppendToLast(char byte) {
  lines_.AppendToLast(byte);
  const std::size_t last = lines_.Count() - 1;
  if (shown_ > last) shown_ = last;
  MarkDirty();
}

void Memo::Append(std::string_view line) {
  lines_.Append(line);
  MarkDirty();
}

void Memo::Clear() {
  lines_.Clear();
  cleared_ = true;
  shown_ = 0;
  onScreen_ = 0;
  MarkDirty();
}

void Memo::Refresh() {
  ++refreshes_;
  QScrollBar* scroll = verticalScrollBar();
  const bool followEnd = scroll->value() == scroll->maximum();
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  if (cleared_) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cleared_ = false;
  } else if (shown_ < onScreen_) {
    // Take back the lines that changed since they were drawn, with the break before them.
    const QTextBlock first = doc->findBlockByNumber(static_cast<int>(shown_));
    if (first.isValid()) {
      cursor.setPosition(shown_ == 0 ? 0 : first.position() - 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
  }
  QString text;
  for (std::size_t i = shown_; i < lines_.Count(); ++i) {
    if (i > 0) text.append(QChar('\n'));
    text.append(DisplayText(lines_.Line(i)));
  }
  cursor.movePosition(QTextCursor::End);
  // Text the operator typed at the end stays on its own line.
  if (shown_ == 0 && !doc->isEmpty() && !text.isEmpty()) text.prepend(QChar('\n'));
  cursor.insertText(text);
  cursor.endEditBlock();
  shown_ = onScreen_ = lines_.Count();
  if (followEnd) scroll->setValue(scroll->maximum());
}

}  // namespace tamrin::platform
