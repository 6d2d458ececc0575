// Which WebView2 runtimes are new enough, by their version texts.
#include "platform/windows/webview2_runtime_version.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::windowsos {
namespace {

TEST(WebView2RuntimeVersion, OnlyTheMinimumAndLaterAreEnough) {
  struct Case {
    const char* version;
    bool enough;
  } cases[] = {
      {"114.0.1823.32", true},     {"114.0.1823.33", true},      {"131.0.2903.40", true},
      {"120.0.2210.91 dev", true}, {"114.0.1823.31", false},     {"113.9.9999.99", false},
      {"99.0.1150.30", false},     {"114.0.999.99", false},      {"", false},
      {"114.0.1823", false},       {"114.0.1823.32.1", false},   {"114.0.1823.x", false},
      {"-1.0.0.0", false},         {"99999999999.0.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(runtimeAtLeast(c.version), c.enough) << c.version;
}

}  // namespace
}  // namespace palumeno::platform::windowsos
