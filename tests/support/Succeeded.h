#pragma once

#include <gtest/gtest.h>

#include "result/Result.h"

namespace tamrin::test {

// A Result as an assertion, which names the reason when the call failed:
// ASSERT_TRUE(Succeeded(recorder->Finish())).
template <typename T>
::testing::AssertionResult Succeeded(const Result<T>& result) {
  if (result.Ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.Reason();
}

}  // namespace tamrin::test
