#pragma once
// Table tests of operations that fail with one text: EXPECT_TRUE(failsWith(read(input), "text")) << input;
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace palumeno {

// One row of a table of inputs that must fail, and the text each fails with.
struct FailureCase {
  std::string input;
  std::string error;
};

template <typename T>
::testing::AssertionResult failsWith(const Result<T>& result, std::string_view error) {
  if (result.ok()) return ::testing::AssertionFailure() << "succeeded; expected the error \"" << error << "\"";
  if (result.error() != error) {
    return ::testing::AssertionFailure() << "failed with \"" << result.error() << "\"; expected \"" << error << "\"";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace palumeno
