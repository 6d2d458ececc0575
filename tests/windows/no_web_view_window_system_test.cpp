// Until the web view arrives, the Windows program's window system reports the engine missing, with a notice that
// says what to install.
#include "platform/windows/no_web_view_window_system.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::windowsos {
namespace {

TEST(NoWebViewWindowSystem, ReportsTheEngineMissing) {
  NoWebViewWindowSystem windows;
  EXPECT_FALSE(windows.engineInstalled());
  const auto notice = windows.missingEngineNotice();
  EXPECT_EQ(notice.title, "Error");
  EXPECT_EQ(notice.icon, DialogIcon::Error);
  EXPECT_NE(notice.text.find("https://developer.microsoft.com/en-us/microsoft-edge/webview2/"), std::string::npos);
  auto window = windows.createWindow({}, {}, {});
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error(), "no web engine is installed");
}

}  // namespace
}  // namespace palumeno::platform::windowsos
