#include "platform/Memo.h"

#include <QFocusEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace tamrin::platform {

namespace {
// Paragraphs the view keeps: more than the tallest pane shows.
constexpr std::size_t kViewParagraphs = 64;
// The editor's own margin around its text, so that both show the lines at the same place.
constexpr int kDocumentMargin = 4;
}  // namespace

Memo::Memo(QWidget* parent, RefreshPacer& pacer, const QRect& geometry, const QFont& font)
    : QPlainTextEdit(parent),
      PaneLines(pacer),
      view_(this, false,
            QMargins(kDocumentMargin, kDocumentMargin, kDocumentMargin, kDocumentMargin)) {
  setGeometry(geometry);
  setFont(font);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDocumentMargin(kDocumentMargin);
  // The report panes keep every line until Reset; an undo history would keep them twice.
  setUndoRedoEnabled(false);
  setTabChangesFocus(true);
  setFocusPolicy(Qt::StrongFocus);
  view_.setFont(font);
  view_.setFocusPolicy(Qt::NoFocus);
  // Clicks and the wheel reach the editor beneath, which then takes over.
  view_.setAttribute(Qt::WA_TransparentForMouseEvents);
  view_.setGeometry(viewport()->geometry());
}

QString Memo::ShownText() {
  SyncEditor();
  return toPlainText();
}

void Memo::Refresh() {
  ++refreshes_;
  const std::size_t from = WasCleared() ? 0 : FirstChanged();
  if (WasCleared()) {
    editorCleared_ = true;
    synced_ = 0;
    rewriteFrom_ = SIZE_MAX;
  } else if (from < synced_) {
    rewriteFrom_ = std::min(rewriteFrom_, from);
  }
  if (editing_) {
    SyncEditor();
  } else {
    RefreshView(from);
  }
  Shown();
}

void Memo::RefreshView(std::size_t from) {
  if (WasCleared()) {
    viewFromEditor_ = 0;
    viewFirstLine_ = 0;
  } else if (from < viewFirstLine_) {
    // A line the view no longer holds changed: it starts again from the model's newest.
    viewFromEditor_ = 0;
    viewFirstLine_ = Count() > kViewParagraphs ? Count() - kViewParagraphs : 0;
    from = viewFirstLine_;
  }
  view_.Replace(viewFromEditor_ + (from - viewFirstLine_), DisplayLines(from));
  if (view_.Count() > 2 * kViewParagraphs) {
    const std::size_t drop = view_.Count() - kViewParagraphs;
    const std::size_t fromEditor = std::min(drop, viewFromEditor_);
    viewFromEditor_ -= fromEditor;
    viewFirstLine_ += drop - fromEditor;
    view_.DropFront(drop);
  }
}

void Memo::SyncEditor() {
  const bool cleared = editorCleared_;
  if (!cleared && rewriteFrom_ == SIZE_MAX && synced_ == Count()) return;
  const std::size_t from = cleared ? 0 : std::min(rewriteFrom_, synced_);
  QScrollBar* scroll = verticalScrollBar();
  const bool followEnd = scroll->value() == scroll->maximum();
  QTextDocument* doc = document();
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  if (cleared) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
  } else if (from < synced_) {
    // Take back the lines that changed since they were written, with the break before them.
    const QTextBlock first = doc->findBlockByNumber(static_cast<int>(from));
    if (first.isValid()) {
      cursor.setPosition(from == 0 ? 0 : first.position() - 1);
      cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
  }
  const QStringList lines = DisplayLines(from);
  QString text = lines.join(QChar('\n'));
  cursor.movePosition(QTextCursor::End);
  // New lines start on a line of their own after the lines kept; text the operator typed
  // at the end stays on its own line.
  const bool afterKept = from > 0 && !lines.isEmpty();
  const bool afterTyping = from == 0 && !doc->isEmpty() && !text.isEmpty();
  if (afterKept || afterTyping) text.prepend(QChar('\n'));
  cursor.insertText(text);
  cursor.endEditBlock();
  synced_ = Count();
  rewriteFrom_ = SIZE_MAX;
  editorCleared_ = false;
  if (followEnd) scroll->setValue(scroll->maximum());
}

void Memo::StartEditing() {
  if (editing_) return;
  editing_ = true;
  SyncEditor();
  // The editor shows what the view showed: the newest lines.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  view_.hide();
}

void Memo::StopEditing() {
  if (!editing_) return;
  editing_ = false;
  SyncEditor();
  QStringList newest;
  for (QTextBlock block = document()->lastBlock();
       block.isValid() && static_cast<std::size_t>(newest.size()) < kViewParagraphs;
       block = block.previous()) {
    newest.prepend(block.text());
  }
  viewFromEditor_ = static_cast<std::size_t>(newest.size());
  viewFirstLine_ = Count();
  view_.Replace(0, newest);
  view_.show();
}

void Memo::focusInEvent(QFocusEvent* event) {
  StartEditing();
  QPlainTextEdit::focusInEvent(event);
}

void Memo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  // A context menu of the editor keeps it.
  if (event->reason() != Qt::PopupFocusReason) StopEditing();
}

void Memo::wheelEvent(QWheelEvent* event) {
  StartEditing();
  QPlainTextEdit::wheelEvent(event);
}

void Memo::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  view_.setGeometry(viewport()->geometry());
}

}  // namespace tamrin::platform
