#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "RecordingErrorBox.h"
#include "widgets/HandlerBoundary.h"
#include "widgets/Timer.h"

namespace tamrin::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs the event loop as the console does (sleeping when idle) until the timer has ticked
// `count` times, and returns when each tick came; fewer times if it gave up after `limit`.
class TimerTicks : public ::testing::Test {
 protected:
  std::vector<Clock::time_point> RunUntil(widgets::Timer& timer, std::size_t count,
                                          milliseconds limit = milliseconds(20000)) {
    std::vector<Clock::time_point> ticks;
    QEventLoop loop;
    timer.SetOnTimer([&] {
      ticks.push_back(Clock::now());
      if (ticks.size() == count) loop.quit();
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    timer.SetOnTimer({});
    return ticks;
  }

  RecordingErrorBox errors_;
  widgets::HandlerBoundary boundary_{errors_};
};

TEST_F(TimerTicks, TicksOnScheduleAndNeverEarly) {
  const Clock::time_point created = Clock::now();
  widgets::Timer timer(boundary_, 10);
  timer.SetEnabled(true);
  const auto ticks = RunUntil(timer, 5);
  ASSERT_EQ(ticks.size(), 5u);
  for (std::size_t n = 0; n < ticks.size(); ++n)
    EXPECT_GE(ticks[n] - created, milliseconds(10) * (n + 1)) << "tick " << n;
}

// After the thread was held up for several intervals the missed ticks are not made up in
// a burst: the next one comes a whole interval after the late one.
TEST_F(TimerTicks, AStallDropsTheMissedTicksInsteadOfBunchingThem) {
  widgets::Timer timer(boundary_, 20);
  timer.SetEnabled(true);
  std::this_thread::sleep_for(milliseconds(90));
  const auto ticks = RunUntil(timer, 3);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_GE(ticks[1] - ticks[0], milliseconds(10));
  EXPECT_GE(ticks[2] - ticks[0], milliseconds(30));
}

// A disabled timer never wakes the thread; enabled again, it ticks on the grid laid at its
// creation, from the grid's next point on, never before.
TEST_F(TimerTicks, ADisabledTimerIsSilentAndComesBackOnItsGrid) {
  const Clock::time_point created = Clock::now();
  widgets::Timer timer(boundary_, 20);
  EXPECT_FALSE(timer.Running());
  EXPECT_TRUE(RunUntil(timer, 1, milliseconds(150)).empty());
  timer.SetEnabled(true);
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Running());
  EXPECT_TRUE(RunUntil(timer, 1, milliseconds(100)).empty());
  const Clock::time_point enabled = Clock::now();
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Running());
  const auto ticks = RunUntil(timer, 3);
  ASSERT_EQ(ticks.size(), 3u);
  const auto firstPoint = ((enabled - created) / milliseconds(20) + 1) * milliseconds(20);
  for (std::size_t n = 0; n < ticks.size(); ++n)
    EXPECT_GE(ticks[n] - created, firstPoint + milliseconds(20) * n) << "tick " << n;
}

}  // namespace
}  // namespace tamrin::test
