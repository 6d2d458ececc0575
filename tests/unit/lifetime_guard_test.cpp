// Work left for later runs while its owner exists and does nothing once the owner is gone, answering nothing.
#include "support/lifetime_guard.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace palumeno {
namespace {

TEST(LifetimeGuard, WorkRunsOnlyWhileItsOwnerExists) {
  int runs = 0;
  std::function<int(int)> later;
  LifetimeGuard::Token token;
  {
    LifetimeGuard owner;
    later = owner([&runs](int x) {
      ++runs;
      return x * 2;
    });
    token = owner.token();
    EXPECT_EQ(later(21), 42);
    EXPECT_FALSE(token.expired());
  }
  EXPECT_EQ(later(21), 0);  // a value-initialised answer, as an HRESULT's S_OK
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(token.expired());
}

}  // namespace
}  // namespace palumeno
