#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace tamrin::widgets {

// The text the error box shows: each CR as a line break, and a full stop appended when the
// message's last character sorts after ".".
std::string ErrorBoxText(std::string_view message);

// Where handler errors are shown. The console's is a modal message box; tests record.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void Show(std::string_view message) = 0;
};

// An error icon, OK, and the program's name as caption, over the given window.
class MessageErrorBox final : public ErrorBox {
 public:
  explicit MessageErrorBox(QWidget* window = nullptr) : window_(window) {}
  void SetWindow(QWidget* window) { window_ = window; }
  void Show(std::string_view message) override;

 private:
  QWidget* window_;
};

}  // namespace tamrin::widgets
