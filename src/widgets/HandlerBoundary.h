#pragma once

#include <string_view>
#include <utility>

#include "result/Catching.h"
#include "widgets/ErrorBox.h"

namespace tamrin::widgets {

// Every handler runs through here: an error ends the handler (and every handler that called
// it) where it was raised and is shown in the error box; none reaches Qt's event loop.
class HandlerBoundary {
 public:
  explicit HandlerBoundary(ErrorBox& errorBox) : errorBox_(errorBox) {}

  template <class Handler>
  void Run(Handler&& handler) noexcept {
    RunCatching(std::forward<Handler>(handler), [this](const char* what) { Show(what); });
  }

  // Shows what the operator must read in the error box.
  void Show(std::string_view message) noexcept;

 private:
  ErrorBox& errorBox_;
};

}  // namespace tamrin::widgets
