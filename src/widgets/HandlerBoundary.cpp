#include "widgets/HandlerBoundary.h"

namespace tamrin::widgets {

void HandlerBoundary::Report(const char* message) noexcept {
  try {
    errorBox_.Show(message);
  } catch (...) {
    // Showing the error failed as well; the event loop must go on regardless.
  }
}

}  // namespace tamrin::widgets
