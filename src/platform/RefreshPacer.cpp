#include "platform/RefreshPacer.h"

#include <algorithm>

namespace tamrin::platform {

Refreshable::~Refreshable() {
  if (queued_) pacer_.Forget(*this);
}

void Refreshable::MarkDirty() {
  if (queued_) return;
  queued_ = true;
  pacer_.Request(*this);
}

RefreshPacer::RefreshPacer() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
}

RefreshPacer::~RefreshPacer() = default;

void RefreshPacer::Request(Refreshable& control) {
  pending_.push_back(&control);
  if (timer_.isActive()) return;
  const qint64 elapsed = sinceLast_.isValid() ? sinceLast_.elapsed() : kMinimumPeriodMs;
  timer_.start(static_cast<int>(std::max<qint64>(0, kMinimumPeriodMs - elapsed)));
}

void RefreshPacer::Forget(Refreshable& control) {
  std::erase(pending_, &control);
  std::replace(running_.begin(), running_.end(), &control, static_cast<Refreshable*>(nullptr));
}

void RefreshPacer::Flush() {
  timer_.stop();
  sinceLast_.start();
  running_.swap(pending_);
  // Forget may blank entries meanwhile; the vector itself does not change size.
  for (Refreshable* control : running_) {
    if (control == nullptr) continue;
    control->queued_ = false;
    control->Refresh();
  }
  running_.clear();
  ++refreshes_;
}

}  // namespace tamrin::platform
