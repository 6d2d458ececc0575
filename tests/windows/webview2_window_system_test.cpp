// The WebView2 window system's first question, whether a runtime is there, asked of the real loader. Wine has no
// WebView2 runtime, so here the answer is always no: what the tests show is that every way of not finding one
// (no loader, a broken loader, a loader without a runtime) ends in the notice rather than in a failed start.
#include "platform/windows/webview2_window_system.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/windows/webview2_runtime.hpp"
#include "platform/windows/windows_event_loop.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::windowsos {
namespace {

namespace fs = std::filesystem;

TEST(WebView2WindowSystem, NoticeNamesTheRuntimeAndWhereToGetIt) {
  WindowsEventLoop loop;
  const auto notice = WebView2WindowSystem(loop, fs::path()).missingEngineNotice();
  EXPECT_EQ(notice.title, "Error");
  EXPECT_EQ(notice.icon, DialogIcon::Error);
  EXPECT_EQ(notice.text,
            "Could not find the WebView2 Runtime.\n\n"
            "Make sure it is installed or download it from "
            "https://developer.microsoft.com/en-us/microsoft-edge/webview2/\n\n"
            "You may have it installed on another user account, but it is not available for this one.");
}

TEST(WebView2WindowSystem, EveryWayOfFindingNoRuntimeIsAMissingRuntime) {
  WindowsEventLoop loop;
  testing::TempFolder empty, broken, real;
  std::ofstream(broken.path() / kWebView2Loader) << "MZ, but no library";
  fs::copy_file(PALUMENO_WEBVIEW2_LOADER_FILE, real.path() / kWebView2Loader);
  const struct {
    const char* what;
    fs::path folder;
  } cases[] = {{"no folder known", {}},
               {"no loader", empty.path()},
               {"a loader that does not load", broken.path()},
               {"the real loader, no runtime", real.path()}};
  for (const auto& c : cases) {
    EXPECT_FALSE(installedWebView2Version(c.folder)) << c.what;
    EXPECT_FALSE(WebView2WindowSystem(loop, c.folder).engineInstalled()) << c.what;
  }
}

}  // namespace
}  // namespace palumeno::platform::windowsos
