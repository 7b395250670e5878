#include "widgets/ComboBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "widgets/DisplayText.h"

namespace tamrin::widgets {

namespace {

QString FromLocal(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool FromAnotherControl(Qt::FocusReason reason) {
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace

ComboBox::ComboBox(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry,
                   std::string_view text)
    : QComboBox(parent), boundary_(boundary) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setMaxVisibleItems(8);
  setFocusPolicy(Qt::StrongFocus);
  setGeometry(geometry);
  // The field is narrower than a port's path: its tip names the whole of what it shows.
  connect(lineEdit(), &QLineEdit::textChanged, [this](const QString& shown) {
    setToolTip(shown.isEmpty() ? QString() : NoWrapTip(shown));
  });
  lineEdit()->setText(FromLocal(text));
  connect(this, &QComboBox::activated, [this](int index) {
    if (!editingEnds_) itemIndex_ = index;
  });
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, [this] { itemIndex_ = -1; });
}

void ComboBox::KeepText(const QString& text) {
  const QSignalBlocker quiet(this);
  setCurrentIndex(-1);
  lineEdit()->setText(text);
}

void ComboBox::ClearItems() {
  const QString text = currentText();
  {
    const QSignalBlocker quiet(this);
    clear();
  }
  items_.clear();
  itemIndex_ = -1;
  KeepText(text);
}

void ComboBox::AddItem(std::string_view item) {
  const QString text = currentText();
  {
    const QSignalBlocker quiet(this);
    addItem(FromLocal(item));
  }
  items_.emplace_back(item);
  if (itemIndex_ < 0) {
    KeepText(text);
  }
}

void ComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) {
    itemIndex_ = -1;
    KeepText(currentText());
    return;
  }
  itemIndex_ = index;
  const QSignalBlocker quiet(this);
  setCurrentIndex(index);
}

void ComboBox::SelectShownItem() {
  const QByteArray shown = currentText().toLocal8Bit();
  const auto found = std::find(items_.begin(), items_.end(), shown.toStdString());
  if (found != items_.end()) SetItemIndex(static_cast<int>(found - items_.begin()));
}

std::string ComboBox::SelectedItem() const {
  if (itemIndex_ < 0) return {};
  return items_[static_cast<std::size_t>(itemIndex_)];
}

void ComboBox::focusOutEvent(QFocusEvent* event) {
  editingEnds_ = true;
  QComboBox::focusOutEvent(event);
  editingEnds_ = false;
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      editingEnds_ = true;
      lineEdit()->event(event);
      editingEnds_ = false;
      return true;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

void ComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  if (FromAnotherControl(event->reason()) && onEnter_) boundary_.Run(onEnter_);
}

}  // namespace tamrin::widgets
