#include "widgets/Accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTextCursor>
#include <algorithm>
#include <vector>

#include "widgets/Chart.h"
#include "widgets/Label.h"
#include "widgets/LinePane.h"
#include "widgets/Memo.h"
#include "widgets/TrendsWindow.h"

namespace tamrin::widgets {

namespace {

// A caption or readout: read as its name and value, and a readout's value as a value, so
// that its change is told as the standard value change, not as an alert.
class LabelAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return Shown().SpokenText();
    if (kind == QAccessible::Value) return Shown().SpokenValue();
    return QAccessibleWidget::text(kind);
  }
  QVariant currentValue() const override {
    const QString value = Shown().SpokenValue();
    bool number = false;
    const double figure = value.toDouble(&number);
    return number ? QVariant(figure) : QVariant(value);
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }

 private:
  const Label& Shown() const { return *static_cast<const Label*>(widget()); }
};

// A pane of lines, the newest last, through the text interface; a report pane being edited
// reads its editor, caret and selection included.
class PaneAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit PaneAccessible(QWidget* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  using QAccessibleWidget::text;
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.readOnly = Editor() == nullptr;
    state.editable = Editor() != nullptr;
    return state;
  }
  // What the pane draws is all there is to read: its inner views are not read twice.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(int startOffset, int endOffset) const override {
    const QString all = All();
    return all.mid(startOffset, std::max(0, endOffset - startOffset));
  }
  int characterCount() const override { return static_cast<int>(All().size()); }
  int cursorPosition() const override {
    const Memo* memo = Editor();
    if (memo != nullptr && memo->Editing()) return memo->textCursor().position();
    return characterCount();
  }
  void setCursorPosition(int position) override {
    Memo* memo = Editor();
    if (memo == nullptr || !memo->Editing()) return;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(position);
    memo->setTextCursor(cursor);
  }
  int selectionCount() const override {
    const Memo* memo = Editor();
    return memo != nullptr && memo->Editing() && memo->textCursor().hasSelection() ? 1 : 0;
  }
  void selection(int index, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
    if (index != 0 || selectionCount() == 0) return;
    const QTextCursor cursor = Editor()->textCursor();
    *startOffset = cursor.selectionStart();
    *endOffset = cursor.selectionEnd();
  }
  void addSelection(int startOffset, int endOffset) override {
    setSelection(0, startOffset, endOffset);
  }
  void removeSelection(int) override {
    Memo* memo = Editor();
    if (memo == nullptr || !memo->Editing()) return;
    QTextCursor cursor = memo->textCursor();
    cursor.clearSelection();
    memo->setTextCursor(cursor);
  }
  void setSelection(int, int startOffset, int endOffset) override {
    Memo* memo = Editor();
    if (memo == nullptr || !memo->Editing()) return;
    QTextCursor cursor = memo->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
  }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = offset;
    return {};
  }

 private:
  Memo* Editor() const { return dynamic_cast<Memo*>(widget()); }
  QString All() const {
    if (const Memo* memo = Editor()) return memo->ShownText();
    return static_cast<const LinePane*>(widget())->Text();
  }
};

// The chart: an image, named by the window, described by what it shows now; its menu is
// an action, as its keys are.
class ChartAccessible final : public QAccessibleWidget, public QAccessibleImageInterface {
 public:
  explicit ChartAccessible(Chart* chart) : QAccessibleWidget(chart, QAccessible::Graphic) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ImageInterface) return static_cast<QAccessibleImageInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Description) return Plot().Description();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << showMenuAction();
  }
  void doAction(const QString& action) override {
    if (action == showMenuAction()) {
      Plot().PopMenuFromKeys();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    if (action == showMenuAction()) return {QStringLiteral("Menu"), QStringLiteral("Shift+F10")};
    return QAccessibleWidget::keyBindingsForAction(action);
  }
  QString imageDescription() const override { return Plot().Description(); }
  QSize imageSize() const override { return widget()->size(); }
  QPoint imagePosition() const override { return widget()->mapToGlobal(QPoint(0, 0)); }

 private:
  Chart& Plot() const { return *static_cast<Chart*>(widget()); }
};

// One strip of the trends: its keys with their newest values.
class StripAccessible final : public QAccessibleInterface {
 public:
  StripAccessible(TrendsWindow* window, std::size_t strip) : window_(window), strip_(strip) {}

  bool isValid() const override { return !window_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return window_ ? QAccessible::queryAccessibleInterface(window_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (!window_) return {};
    if (kind == QAccessible::Name) return window_->StripText(strip_);
    if (kind == QAccessible::Description) return window_->SpanText();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!window_) return {};
    const QRect area = window_->PlotArea(strip_);
    return QRect(window_->mapToGlobal(area.topLeft()), area.size());
  }
  QAccessible::Role role() const override { return QAccessible::Chart; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !window_ || !window_->isVisible();
    return state;
  }

 private:
  QPointer<TrendsWindow> window_;
  std::size_t strip_;
};

// The trends window, its strips its children: they are drawn, not widgets.
class TrendsAccessible final : public QAccessibleWidget {
 public:
  explicit TrendsAccessible(TrendsWindow* window) : QAccessibleWidget(window, QAccessible::Window) {
    for (std::size_t strip = 0; strip < window->StripCount(); ++strip)
      strips_.push_back(
          QAccessible::registerAccessibleInterface(new StripAccessible(window, strip)));
  }
  TrendsAccessible(const TrendsAccessible&) = delete;
  TrendsAccessible& operator=(const TrendsAccessible&) = delete;
  ~TrendsAccessible() override {
    for (const QAccessible::Id id : strips_)
      QAccessible::deleteAccessibleInterface(id);
  }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Description) return Window().SpanText();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return static_cast<int>(strips_.size()); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return QAccessible::accessibleInterface(strips_[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (std::size_t i = 0; i < strips_.size(); ++i) {
      if (QAccessible::accessibleInterface(strips_[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (const QAccessible::Id id : strips_) {
      QAccessibleInterface* strip = QAccessible::accessibleInterface(id);
      if (strip->rect().contains(x, y)) return strip;
    }
    return nullptr;
  }

 private:
  TrendsWindow& Window() const { return *static_cast<TrendsWindow*>(widget()); }
  std::vector<QAccessible::Id> strips_;
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  // The classes carry no meta-object of their own: Qt asks by their Qt base's name.
  if (auto* label = dynamic_cast<Label*>(object)) return new LabelAccessible(label);
  if (auto* pane = dynamic_cast<LinePane*>(object)) return new PaneAccessible(pane);
  if (auto* memo = dynamic_cast<Memo*>(object)) return new PaneAccessible(memo);
  if (auto* chart = dynamic_cast<Chart*>(object)) return new ChartAccessible(chart);
  if (auto* trends = dynamic_cast<TrendsWindow*>(object)) return new TrendsAccessible(trends);
  // A window made of a plain widget, as the console's own is, is a window, not a filler.
  if (key == QLatin1String("QWidget") && object->isWidgetType() &&
      static_cast<QWidget*>(object)->isWindow()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

void TextAnnouncer::Forget() {
  if (!known_) return;
  known_ = false;
  said_.clear();
}

void TextAnnouncer::Say(QObject* pane, const QString& now) {
  if (!known_) {
    known_ = true;
    said_ = now;
    return;
  }
  const auto differ = std::mismatch(said_.begin(), said_.end(), now.begin(), now.end());
  const int from = static_cast<int>(differ.first - said_.begin());
  if (from == said_.size() && from == now.size()) return;
  const QString removed = said_.mid(from);
  const QString inserted = now.mid(from);
  if (removed.isEmpty()) {
    QAccessibleTextInsertEvent event(pane, from, inserted);
    QAccessible::updateAccessibility(&event);
  } else {
    QAccessibleTextUpdateEvent event(pane, from, removed, inserted);
    QAccessible::updateAccessibility(&event);
  }
  said_ = now;
}

}  // namespace tamrin::widgets
