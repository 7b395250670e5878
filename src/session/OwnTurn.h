#pragma once

#include <exception>
#include <utility>

namespace tamrin::session {

// Runs what the session does on the event thread's own turn (a timer, the watch for a lost
// port) so that whatever it raises ends there and is told, never crossing Qt's event loop.
template <class Turn, class Tell>
void RunOwnTurn(Turn&& turn, Tell&& tell) noexcept {
  try {
    std::forward<Turn>(turn)();
  } catch (const std::exception& error) {
    tell(error.what());
  } catch (...) {
    tell("Unknown error");
  }
}

}  // namespace tamrin::session
