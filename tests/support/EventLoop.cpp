#include "EventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

namespace tamrin::test {

bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool PumpUntilUnchangedFor(const std::function<std::uint64_t()>& count,
                           std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  std::uint64_t last = count();
  auto since = std::chrono::steady_clock::now();
  return PumpUntil(
      [&] {
        if (count() != last) {
          last = count();
          since = std::chrono::steady_clock::now();
        }
        return std::chrono::steady_clock::now() - since > quiet;
      },
      limit);
}

void PumpFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace tamrin::test
