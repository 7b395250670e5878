#include <gtest/gtest.h>

#include <chrono>

#include "EventLoop.h"
#include "widgets/FrameClock.h"

namespace tamrin::test {
namespace {

using std::chrono::milliseconds;

// A stream asks for a frame from within every frame and gets one after another; the first
// frame that asks for none leaves the clock stopped, so a quiet line costs no wake-ups.
TEST(FrameClock, RunsWhileAStreamAsksAndStopsWithTheFirstFrameThatDoesNot) {
  widgets::FrameClock clock(10);
  int framesToAskFor = 3;
  clock.SetOnFrame([&] {
    if (framesToAskFor-- > 0) clock.Request();
  });
  clock.Request();
  ASSERT_TRUE(PumpUntil([&] { return clock.Frames() == 4; }));
  EXPECT_FALSE(clock.Ticking());
  PumpFor(milliseconds(50));
  EXPECT_EQ(clock.Frames(), 4u);
}

// Requests within one period make one frame; a flush shows at once and, with nothing asked
// for, leaves no frame behind it.
TEST(FrameClock, RequestsWithinAPeriodMakeOneFrameAndAFlushShowsAtOnce) {
  widgets::FrameClock clock(10);
  clock.Request();
  clock.Request();
  clock.Request();
  ASSERT_TRUE(PumpUntil([&] { return clock.Frames() == 1; }));
  EXPECT_FALSE(clock.Ticking());
  clock.Flush();
  EXPECT_EQ(clock.Frames(), 2u);
  PumpFor(milliseconds(50));
  EXPECT_EQ(clock.Frames(), 2u);
  EXPECT_FALSE(clock.Ticking());
}

}  // namespace
}  // namespace tamrin::test
