#include <windows.h>

#include <QCoreApplication>
#include <atomic>
#include <mutex>

#include "app/QuitSignals.h"
#include "win32/UniqueHandle.h"

namespace tamrin::app {

namespace {

// Windows gives a console's window, a logoff and a shutdown five seconds before it ends the
// program; the window's going (the stop command, the port, the recording) fits well within.
constexpr DWORD kWindowGoingMs = 4000;

// What the handler shares with the guard.
class ControlWatch {
 public:
  std::mutex lock;
  std::function<void()> quit;
  bool arrived = false;
  win32::UniqueHandle gone{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};

  // Hands the quit to the event thread, once.
  void Arrive() {
    const std::lock_guard<std::mutex> guard(lock);
    if (arrived || !quit) return;
    arrived = true;
    if (auto* application = QCoreApplication::instance())
      QMetaObject::invokeMethod(application, quit, Qt::QueuedConnection);
  }
};

// The control handler is called without a context, on a thread of its own: this is its one
// way to the guard.
std::atomic<ControlWatch*> current{nullptr};

BOOL WINAPI ControlArrived(DWORD kind) {
  ControlWatch* watch = current.load();
  if (watch == nullptr) return FALSE;
  watch->Arrive();
  // For these Windows ends the program as soon as the handler returns.
  if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT)
    ::WaitForSingleObject(watch->gone.Get(), kWindowGoingMs);
  return TRUE;
}

}  // namespace

class QuitSignals::Watch : public ControlWatch {};

QuitSignals::QuitSignals() : watch_(std::make_unique<Watch>()) {
  current.store(watch_.get());
  ::SetConsoleCtrlHandler(ControlArrived, TRUE);
}

QuitSignals::~QuitSignals() {
  ::SetConsoleCtrlHandler(ControlArrived, FALSE);
  current.store(nullptr);
  ::SetEvent(watch_->gone.Get());
  // A handler that is still waiting holds the watch until Windows ends the program.
  const std::lock_guard<std::mutex> guard(watch_->lock);
  if (watch_->arrived) {
    [[maybe_unused]] const auto* const leftToTheHandler = watch_.release();
  }
}

void QuitSignals::OnArrival(std::function<void()> quit) const {
  const std::lock_guard<std::mutex> guard(watch_->lock);
  watch_->quit = std::move(quit);
}

}  // namespace tamrin::app
