#pragma once

#include <functional>
#include <memory>

namespace tamrin::app {

// Lets SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in the terminal that started the console, a
// closed session) end the event loop, so that the window goes as when the operator closes
// it: a running transfer gets its stop command and the port is released. The signal stays
// pending meanwhile and takes its usual effect when this guard goes, so whoever sent it sees
// the program end by it. A signal that the console was started ignoring (nohup, a
// background job) stays ignored.
//
// Made before any thread starts, because each thread inherits the blocked set: a thread
// that did not block the signals would take them with their default action.
//
// On Windows the same goes for the console's Ctrl+C and Ctrl+Break and for its window, the
// user's logoff and the shutdown, when the console was started from one: the window goes
// first, and only then may Windows end the program.
class QuitSignals final {
 public:
  QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;
  ~QuitSignals();

  // Runs `quit` on the event thread when one of the signals arrives, once. Needs the
  // application; the watch ends with it.
  void OnArrival(std::function<void()> quit) const;

 private:
  // The system's own watch (QuitSignals_posix.cpp, QuitSignals_win.cpp).
  class Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace tamrin::app
