#include "widgets/Memo.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <string>
#include <vector>

#include "widgets/DisplayText.h"

namespace tamrin::widgets {

namespace {
// Paragraphs the view keeps: more than the tallest pane shows.
constexpr std::size_t kViewParagraphs = 64;
// The editor's own margin around its text, so that both show the lines at the same place.
constexpr int kDocumentMargin = 4;
}  // namespace

Memo::Memo(QWidget* parent, device::LineList& lines, const QRect& geometry, const QFont& font)
    : QPlainTextEdit(parent),
      lines_(lines),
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
  InstallAccessibility();
}

QString Memo::ShownText() const {
  if (editing_) return toPlainText();
  return DisplayLines(lines_, 0).join(QChar('\n'));
}

void Memo::Show(device::LineChange change) {
  if (!change.cleared && change.from >= Count()) return;
  ++refreshes_;
  if (editing_) {
    ShowInEditor(change);
  } else {
    ShowInView(change);
  }
  if (QAccessible::isActive() && !editing_) {
    announcer_.Say(this, ShownText());
  } else {
    announcer_.Forget();
  }
}

void Memo::ShowInView(device::LineChange change) {
  std::size_t from = change.from;
  if (change.cleared || from < viewFirstLine_) {
    // A line the view no longer holds changed: it starts again from the newest.
    viewFirstLine_ = Count() > kViewParagraphs ? Count() - kViewParagraphs : 0;
    from = std::max(from, viewFirstLine_);
  }
  view_.Replace(from - viewFirstLine_, DisplayLines(lines_, from));
  if (view_.ParagraphCount() > 2 * kViewParagraphs) {
    const std::size_t drop = view_.ParagraphCount() - kViewParagraphs;
    viewFirstLine_ += drop;
    view_.DropFront(drop);
  }
}

// The lines of a report pane only grow, or go all at once with Reset; what the operator
// typed stays where it is, and new lines start on a line of their own after it.
void Memo::ShowInEditor(device::LineChange change) {
  QScrollBar* scroll = verticalScrollBar();
  const bool followEnd = scroll->value() == scroll->maximum();
  QTextCursor cursor(document());
  if (change.cleared) {
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
  }
  const QStringList lines = DisplayLines(lines_, change.from);
  if (!lines.isEmpty()) {
    QString text = lines.join(QChar('\n'));
    if (!document()->isEmpty()) text.prepend(QChar('\n'));
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
  }
  if (followEnd) scroll->setValue(scroll->maximum());
}

void Memo::StartEditing() {
  if (editing_) return;
  editing_ = true;
  setPlainText(DisplayLines(lines_, 0).join(QChar('\n')));
  // The editor shows what the view showed: the newest lines.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  view_.hide();
}

void Memo::StopEditing() {
  if (!editing_) return;
  editing_ = false;
  std::vector<std::string> edited;
  for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
    edited.push_back(BytesOf(block.text()));
  // An emptied editor leaves no lines, not one empty line.
  if (edited.size() == 1 && edited.front().empty()) edited.clear();
  lines_.Assign(std::move(edited));
  // The editor's document is rebuilt from the lines on the next visit.
  clear();
  ShowInView({0, true});
  view_.show();
  announcer_.Forget();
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

}  // namespace tamrin::widgets
