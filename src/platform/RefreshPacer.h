#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <vector>

namespace tamrin::platform {

class RefreshPacer;

// A control whose screen image lags its model until the pacer calls Refresh.
class Refreshable {
 public:
  explicit Refreshable(RefreshPacer& pacer) : pacer_(pacer) {}
  Refreshable(const Refreshable&) = delete;
  Refreshable& operator=(const Refreshable&) = delete;
  virtual ~Refreshable();
  virtual void Refresh() = 0;

 protected:
  // Cheap enough for every received byte: one test, and one queue entry per refresh period.
  void MarkDirty();

 private:
  friend class RefreshPacer;
  RefreshPacer& pacer_;
  bool queued_ = false;
};

// Batches screen work: controls marked dirty are refreshed together once the event loop has
// finished the current pass, and no more often than the display can show (a trickle of
// hundreds of small chunks a second gives one refresh per period, not one per chunk).
class RefreshPacer {
 public:
  // About 30 refreshes a second: smooth to the eye, a small share of the event thread.
  static constexpr int kMinimumPeriodMs = 33;

  RefreshPacer();
  RefreshPacer(const RefreshPacer&) = delete;
  RefreshPacer& operator=(const RefreshPacer&) = delete;
  ~RefreshPacer();

  // Refreshes every dirty control now.
  void Flush();

  std::uint64_t Refreshes() const { return refreshes_; }

 private:
  friend class Refreshable;
  void Request(Refreshable& control);
  void Forget(Refreshable& control);

  QTimer timer_;
  QElapsedTimer sinceLast_;
  std::vector<Refreshable*> pending_;
  std::vector<Refreshable*> running_;
  std::uint64_t refreshes_ = 0;
};

}  // namespace tamrin::platform
