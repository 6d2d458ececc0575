// Steps chained on a result pass its error on unchanged, text and kind; a value goes on to the next step.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/result.hpp"

namespace palumeno {
namespace {

// The digit check leaves std::stoi nothing malformed to throw on. It still throws for a number
// beyond the range of int, so inputs here must stay small.
Result<int> parsed(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return Error{"not a number: " + text, ErrorKind::Argument};
  return std::stoi(text);
}

Result<int> halved(int value) {
  // No kind is given here, and the "7" row expects it to read as ErrorKind::Other.
  if (value % 2 != 0) return Error{"odd"};
  return value / 2;
}

TEST(Result, StepsRunOnValuesAndPassErrorsOnAsTheyAre) {
  struct Case {
    std::string input;
    std::string expected;  // the value, or the error with its kind
  };
  auto describe = [](const Result<std::string>& r) {
    if (r) return *r;
    // A kind other than these two prints as [?], which no row expects, so a changed kind fails its
    // row.
    return r.error() + (r.errorKind() == ErrorKind::Argument ? " [argument]"
                        : r.errorKind() == ErrorKind::Other  ? " [other]"
                                                             : " [?]");
  };
  const Case cases[] = {{"12", "6!"}, {"7", "odd [other]"}, {"x", "not a number: x [argument]"}};
  for (const auto& c : cases) {
    // 12 becomes 6 and then "6!". For 7 the error arises in a Result<int> and must cross into a
    // Result<std::string>.
    auto chained = parsed(c.input).and_then(halved).transform([](int v) { return std::to_string(v) + "!"; });
    EXPECT_EQ(describe(chained), c.expected) << c.input;
  }
}

TEST(Result, ATransformThatIsNotNeededIsNotRun) {
  int runs = 0;
  auto failed = Result<int>(Error{"gone", ErrorKind::Platform}).transform([&](int v) { return ++runs + v; });
  auto next = failed.and_then([&](int v) -> Result<int> { return ++runs + v; });
  EXPECT_EQ(runs, 0);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error(), "gone");
  EXPECT_EQ(next.errorKind(), ErrorKind::Platform);
}

TEST(Result, ValuesThatOnlyMoveGoThroughTheChain) {
  // A unique_ptr cannot be copied, so this compiles only while the chain moves its values: 4 * 10
  // = 40, then 40 + 2 = 42.
  auto owned = Result<std::unique_ptr<int>>(std::make_unique<int>(4))
                   .transform([](std::unique_ptr<int> p) { return *p * 10; })
                   .and_then([](int v) -> Result<std::unique_ptr<int>> { return std::make_unique<int>(v + 2); });
  ASSERT_TRUE(owned);
  EXPECT_EQ(**owned, 42);
}

}  // namespace
}  // namespace palumeno
