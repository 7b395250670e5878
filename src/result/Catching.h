#pragma once

#include <exception>
#include <utility>

namespace tamrin {

// Runs what the event thread calls on its own turn (a handler, a timer, a watch) so that
// whatever it raises ends there and is told, in its text, never crossing Qt's event loop.
template <class Turn, class Tell>
void RunCatching(Turn&& turn, Tell&& tell) noexcept {
  try {
    std::forward<Turn>(turn)();
  } catch (const std::exception& error) {
    tell(error.what());
  } catch (...) {
    tell("Unknown error");
  }
}

}  // namespace tamrin
