#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "app/QuitSignals.h"
#include "posix/UniqueFd.h"

namespace tamrin::app {

class QuitSignals::Watch {
 public:
  sigset_t blocked{};
  sigset_t previous{};
  posix::UniqueFd pending;
};

QuitSignals::QuitSignals() : watch_(std::make_unique<Watch>()) {
  Watch& watch = *watch_;
  sigemptyset(&watch.blocked);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // One the starter ignores (nohup, a background job) stays ignored.
    struct sigaction current = {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      sigaddset(&watch.blocked, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &watch.blocked, &watch.previous);
  watch.pending = posix::UniqueFd(::signalfd(-1, &watch.blocked, SFD_NONBLOCK | SFD_CLOEXEC));
  // Without a way to notice them, blocked signals could never end the console.
  if (!watch.pending.Valid()) ::pthread_sigmask(SIG_SETMASK, &watch.previous, nullptr);
}

QuitSignals::~QuitSignals() {
  if (!watch_->pending.Valid()) return;
  watch_->pending.Reset();
  ::pthread_sigmask(SIG_SETMASK, &watch_->previous, nullptr);
}

void QuitSignals::OnArrival(std::function<void()> quit) const {
  auto* application = QCoreApplication::instance();
  if (!watch_->pending.Valid() || !application) return;
  auto* arrival = new QSocketNotifier(watch_->pending.Get(), QSocketNotifier::Read, application);
  QObject::connect(arrival, &QSocketNotifier::activated, arrival,
                   [arrival, quit = std::move(quit)] {
                     // Left unread: readable until the guard goes, so the watch stops here.
                     arrival->setEnabled(false);
                     quit();
                   });
}

}  // namespace tamrin::app
