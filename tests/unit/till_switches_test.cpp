// The engine's feature lists, given by several parts of the host, reach it as one switch of each kind.
#include "platform/engine/till_switches.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::engine {
namespace {

using Args = std::vector<std::string>;

TEST(JoinFeatureSwitches, Table) {
  const std::vector<std::pair<Args, Args>> cases = {
      {{}, {}},
      {{"--a", "--b=1"}, {"--a", "--b=1"}},
      {{"--disable-features=A,B"}, {"--disable-features=A,B"}},
      // Joined where the first stood, others kept in their order.
      {{"--x", "--disable-features=A", "--y", "--disable-features=B,C"}, {"--x", "--disable-features=A,B,C", "--y"}},
      // A name given twice is named once; empty names go.
      {{"--disable-features=A,,B", "--disable-features=B,A,C,"}, {"--disable-features=A,B,C"}},
      // Each kind on its own: an enabled list never takes a disabled one's names.
      {{"--enable-features=A", "--disable-features=A", "--disable-blink-features=A", "--enable-features=B"},
       {"--enable-features=A,B", "--disable-features=A", "--disable-blink-features=A"}},
      // A name that holds another is still its own.
      {{"--disable-features=MediaRouterX", "--disable-features=MediaRouter"},
       {"--disable-features=MediaRouterX,MediaRouter"}},
      {{"--disable-features="}, {"--disable-features="}},
      // Not a feature list, though it starts alike.
      {{"--disable-features-for-x=A", "--disable-features=B"}, {"--disable-features-for-x=A", "--disable-features=B"}},
  };
  for (const auto& [given, expected] : cases)
    EXPECT_EQ(joinFeatureSwitches(given), expected) << ::testing::PrintToString(given);
}

TEST(TillEngineSwitches, LeaveOutTheFeaturesThatDrawTheEnginesWindows) {
  Args switches = tillEngineSwitches();
  ASSERT_EQ(switches.size(), 1u);
  EXPECT_EQ(switches[0], "--disable-blink-features=EyeDropperAPI,PictureInPictureAPI,DocumentPictureInPictureAPI");
}

}  // namespace
}  // namespace palumeno::platform::engine
