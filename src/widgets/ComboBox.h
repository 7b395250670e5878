#pragma once

#include <QComboBox>
#include <QRect>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

// A drop-down list with an editable field. The selected entry is the one the operator
// picked from the list (or the code selected); typing in the field selects nothing. Clearing
// the list keeps the field's text, and adding entries never selects one by itself.
class ComboBox final : public QComboBox {
 public:
  ComboBox(QWidget* parent, HandlerBoundary& boundary, const QRect& geometry,
           std::string_view text);

  // Runs when the list gains the focus from another control (click or Tab), not when the
  // window is reactivated or the drop-down closes.
  void SetOnEnter(std::function<void()> handler) { onEnter_ = std::move(handler); }

  const std::vector<std::string>& Items() const { return items_; }
  void ClearItems();
  void AddItem(std::string_view item);

  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // Selects the entry that equals the text shown, if one does.
  void SelectShownItem();
  // The selected entry exactly as listed; empty when nothing is selected.
  std::string SelectedItem() const;
  QString Text() const { return currentText(); }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepText(const QString& text);

  HandlerBoundary& boundary_;
  std::function<void()> onEnter_;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  // Qt selects the entry equal to the field's text when editing ends (focus leaves, Enter);
  // only a pick from the list or with the arrow keys selects here.
  bool editingEnds_ = false;
};

}  // namespace tamrin::widgets
