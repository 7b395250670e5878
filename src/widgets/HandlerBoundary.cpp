#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

void HandlerBoundary::Show(std::string_view message) noexcept {
  try {
    errorBox_.Show(message);
  } catch (...) {  // NOLINT(bugprone-empty-catch): nothing is left to tell it with
    // Showing the error failed as well; the event loop must go on regardless.
  }
}

}  // namespace tamrin::widgets
