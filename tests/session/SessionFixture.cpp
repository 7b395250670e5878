/*
 * Records what a session reports in place of a window, runs the frames it asks for from the event
 * loop, and opens, unplugs and loses the chip's port for the tests.
 */
#include "SessionFixture.h"

#include <QTimer>
#include <utility>

#include "EventLoop.h"
#include "Succeeded.h"

namespace tamrin::test {

WindowStandIn::WindowStandIn(session::Session& session, std::string chosenPort)
    : chosen(std::move(chosenPort)), session_(session) {
  session_.SetListener({
      .wantFrame = [this] { WantFrame(); },
      .linkChanged = [this] { ++linkChanges; },
      .failed = [this](const std::string& message) { failures.push_back(message); },
      .chosenPort = [this] { return chosen; },
  });
}

WindowStandIn::~WindowStandIn() {
  session_.SetListener({});
}

void WindowStandIn::WantFrame() {
  if (frameDue_) return;
  frameDue_ = true;
  QTimer::singleShot(0, &frames_, [this] {
    // Cleared before Frame(), so that a request made during the frame schedules another instead of
    // being dropped.
    frameDue_ = false;
    session_.Frame();
  });
}

SessionOnAChip::SessionOnAChip() {
  PublishVirtualPort("chip0", chip_.Path());
}

void SessionOnAChip::Connect() {
  ASSERT_TRUE(Succeeded(session_.Open(ChipPort())));
}

void SessionOnAChip::Unplug() {
  UnpublishVirtualPort("chip0");
  chip_.HangUp();
}

void SessionOnAChip::LoseThePort() {
  Unplug();
  ASSERT_TRUE(PumpUntil([&] { return !session_.Connected(); }));
  ASSERT_TRUE(session_.WatchingLostPort());
}

void WaitPastARetry() {
  PumpFor(std::chrono::milliseconds(1500));
}

}  // namespace tamrin::test
