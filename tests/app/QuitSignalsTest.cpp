#include <gtest/gtest.h>

#include <signal.h>

#include <QEventLoop>
#include <QTimer>
#include <chrono>

#include "app/QuitSignals.h"

namespace tamrin::test {
namespace {

volatile sig_atomic_t delivered = 0;

// Each signal as a kill or a terminal would send it: the console is told to quit, once,
// and the signal takes effect only after that, when the guard is gone; here a counting
// handler stands in for its default action.
class QuitSignalsArrival : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    delivered = 0;
    struct sigaction counting = {};
    counting.sa_handler = [](int) { delivered = delivered + 1; };
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(GetParam(), &counting, &previous_), 0);
  }
  void TearDown() override { ::sigaction(GetParam(), &previous_, nullptr); }

  struct sigaction previous_ = {};
};

TEST_P(QuitSignalsArrival, QuitsOnceAndTakesEffectOnceTheGuardIsGone) {
  int quits = 0;
  {
    const app::QuitSignals guard;
    QEventLoop loop;
    guard.OnArrival([&] {
      ++quits;
      loop.exit();
    });
    QTimer::singleShot(0, &loop, [&] { ::raise(GetParam()); });
    QTimer::singleShot(std::chrono::seconds(20), &loop, [&] { loop.exit(); });
    loop.exec();
    EXPECT_EQ(quits, 1);
    QEventLoop after;  // the pending signal does not ask again
    QTimer::singleShot(std::chrono::milliseconds(20), &after, [&] { after.exit(); });
    after.exec();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(delivered, 0) << "held while the window closes";
  }
  EXPECT_EQ(delivered, 1);
}

// Started with the hang-up ignored, as under nohup: it stays ignored.
TEST(QuitSignals, LeavesASignalTheStarterIgnores) {
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &previous), 0);
  int quits = 0;
  {
    const app::QuitSignals guard;
    guard.OnArrival([&] { ++quits; });
    ::raise(SIGHUP);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(20), &loop, [&] { loop.exit(); });
    loop.exec();
  }
  ::sigaction(SIGHUP, &previous, nullptr);
  EXPECT_EQ(quits, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsArrival, testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
}  // namespace tamrin::test
