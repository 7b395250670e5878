#include "platform/QuitSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace tamrin::platform {

QuitSignals::QuitSignals() {
  sigemptyset(&signals_);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // One the starter ignores (nohup, a background job) stays ignored.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      sigaddset(&signals_, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  pending_ = serial::UniqueFd(::signalfd(-1, &signals_, SFD_NONBLOCK | SFD_CLOEXEC));
  // Without a way to notice them, blocked signals could never end the console.
  if (!pending_.Valid()) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

QuitSignals::~QuitSignals() {
  if (!pending_.Valid()) return;
  pending_.Reset();
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void QuitSignals::OnArrival(std::function<void()> quit) const {
  auto* application = QCoreApplication::instance();
  if (!pending_.Valid() || !application) return;
  auto* arrival = new QSocketNotifier(pending_.Get(), QSocketNotifier::Read, application);
  QObject::connect(arrival, &QSocketNotifier::activated, arrival,
                   [arrival, quit = std::move(quit)] {
                     // Left unread: readable until the guard goes, so the watch stops here.
                     arrival->setEnabled(false);
                     quit();
                   });
}

}  // namespace tamrin::platform
