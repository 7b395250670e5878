#pragma once

#include <exception>
#include <string_view>
#include <utility>

#include "widgets/ErrorBox.h"

namespace tamrin::widgets {

// Every handler runs through here: an error ends the handler (and every handler that called
// it) where it was raised and is shown in the error box; none reaches Qt's event loop.
class HandlerBoundary {
 public:
  explicit HandlerBoundary(ErrorBox& errorBox) : errorBox_(errorBox) {}

  template <class Handler>
  void Run(Handler&& handler) noexcept {
    try {
      std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
      Show(error.what());
    } catch (...) {
      Show("Unknown error");
    }
  }

  // Shows what the operator must read in the error box.
  void Show(std::string_view message) noexcept;

 private:
  ErrorBox& errorBox_;
};

}  // namespace tamrin::widgets
