#include <gtest/gtest.h>

#include <string>

#include "result/Result.h"

namespace tamrin {
namespace {

// Asking a Result for what it does not hold used to read through a null pointer: a build with
// assertions must stop at once and say which call asked, with the reason when there is one.
TEST(ResultDeathTest, AskingForWhatItDoesNotHoldStopsNamingTheCall) {
  const Result<std::string> failed = Failure{"Device or resource busy"};
  const Result<std::string> value = std::string("COM5");
  const Result<> failedCall = Failure{"No space left on device"};
  EXPECT_EQ(value.Value(), "COM5");
  EXPECT_EQ(failed.Reason(), "Device or resource busy");
  EXPECT_EQ(failedCall.Reason(), "No space left on device");
#ifdef NDEBUG
  GTEST_SKIP() << "a release build (NDEBUG) does not check";
#else
  const Result<> done;
  EXPECT_DEATH((void)failed.Value(), "Value\\(\\) of a call that failed: Device or resource busy");
  EXPECT_DEATH((void)failed->size(), "Value\\(\\) of a call that failed");
  EXPECT_DEATH((void)Result<std::string>(Failure{"gone"}).Value(), "Value\\(\\) .*failed: gone");
  EXPECT_DEATH((void)value.Reason(), "Reason\\(\\) of a call that succeeded");
  EXPECT_DEATH((void)Result<int>(7).TakeFailure(), "TakeFailure\\(\\) of a call that succeeded");
  EXPECT_DEATH((void)done.Reason(), "Reason\\(\\) of a call that succeeded");
  EXPECT_DEATH((void)Result<>().TakeFailure(), "TakeFailure\\(\\) of a call that succeeded");
#endif
}

}  // namespace
}  // namespace tamrin
