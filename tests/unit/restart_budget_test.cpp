// An engine that failed is started again, but not a third time within a minute.
#include <gtest/gtest.h>

#include "app/restart_budget.hpp"

namespace palumeno {
namespace {

using namespace std::chrono_literals;

TEST(RestartBudget, TheThirdFailureWithinTheSpanIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::chrono::seconds> failures;  // since the start
    bool lastAllowed;
  };
  const Case cases[] = {
      {"one failure", {0s}, true},
      {"two at once", {0s, 1s}, true},
      {"three within a minute", {0s, 30s, 59s}, false},
      {"the first has left the span", {0s, 30s, 60s}, true},
      {"slow failures never add up", {0s, 61s, 122s, 183s}, true},
      {"a burst after quiet times", {0s, 100s, 101s, 102s}, false},
  };
  for (const auto& c : cases) {
    RestartBudget budget(3, 60s);
    RestartBudget::Clock::time_point start{};
    bool allowed = false;
    for (auto at : c.failures) allowed = budget.allowsRestart(start + at);
    EXPECT_EQ(allowed, c.lastAllowed) << c.name;
  }
}

}  // namespace
}  // namespace palumeno
