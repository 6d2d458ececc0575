// The main window on a real (Wine) window system: its client area of the configured size, placed as the placement
// rule says for the monitor it opens on, its limits, and what it reports.
#include "platform/windows/main_window.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/wide_text.hpp"
#include "platform/windows/window_placement.hpp"

namespace palumeno::platform::windowsos {
namespace {

// Small enough for any virtual screen the tests run on.
WindowSpec smallWindow() {
  WindowSpec config{};
  // The dash is three bytes in UTF-8, so reading the title back also shows whether it was
  // converted as UTF-8.
  config.title = "Palumeno \xE2\x80\x93 Kasse 1";
  config.width = 400;
  config.height = 300;
  config.minWidth = 200;
  config.minHeight = 150;
  config.center = true;
  config.resizable = config.maximizable = config.minimizable = config.closable = true;
  config.visible = true;
  return config;
}

// Handles what is already queued and returns without waiting for more.
void pumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

class MainWindowTest : public ::testing::Test {
 protected:
  std::vector<WindowChange> changes_;
  std::unique_ptr<MainWindow> open(const WindowSpec& config) {
    // The callback writes into the fixture through this, so a window must be gone before the
    // fixture is; the tests hold theirs in locals.
    auto window = MainWindow::open(config, [this](const WindowChange& change) { changes_.push_back(change); });
    if (!window) ADD_FAILURE() << window.error();
    pumpMessages();
    // A failed opening is recorded above and comes back as null, so each test asserts the pointer
    // before using it.
    return window ? std::move(*window) : nullptr;
  }
  int count(WindowChange::Kind kind) const {
    int n = 0;
    for (const auto& change : changes_) n += change.kind == kind;
    return n;
  }
};

TEST_F(MainWindowTest, OpensWithItsClientSizeCentredOnTheWorkArea) {
  auto window = open(smallWindow());
  ASSERT_TRUE(window);
  const unsigned dpi = GetDpiForWindow(window->handle());
  const RECT area = window->clientArea();
  // The size is configured in logical pixels: at 144 DPI a width of 400 becomes 400 * 144 / 96 =
  // 600.
  EXPECT_EQ(area.right, physicalPixels(400, dpi));
  EXPECT_EQ(area.bottom, physicalPixels(300, dpi));

  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(window->handle(), MONITOR_DEFAULTTOPRIMARY), &info);
  const auto status = window->status();
  const int left = info.rcWork.left + (info.rcWork.right - info.rcWork.left - status.outer.width) / 2;
  const int top = info.rcWork.top + (info.rcWork.bottom - info.rcWork.top - status.outer.height) / 2;
  // A window larger than the work area would get a negative offset: 416 in a width of 400 gives
  // -8, and the maximum holds it at the area's edge.
  EXPECT_EQ(status.outer.x, std::max<int>(info.rcWork.left, left));
  EXPECT_EQ(status.outer.y, std::max<int>(info.rcWork.top, top));
  EXPECT_TRUE(status.visible);
  EXPECT_DOUBLE_EQ(status.scaleFactor, dpi / 96.0);

  wchar_t title[64] = {};
  GetWindowTextW(window->handle(), title, 64);
  EXPECT_EQ(toUtf8(title), "Palumeno \xE2\x80\x93 Kasse 1");
}

TEST_F(MainWindowTest, KeepsItsMinimumAndReportsItsNewSize) {
  auto window = open(smallWindow());
  ASSERT_TRUE(window);
  const unsigned dpi = GetDpiForWindow(window->handle());
  // The 50 by 50 is an outer size, yet the limit is checked on the client area, so the frame comes
  // on top of the minimum.
  SetWindowPos(window->handle(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
  pumpMessages();
  RECT area = window->clientArea();
  EXPECT_EQ(area.right, physicalPixels(200, dpi));
  EXPECT_EQ(area.bottom, physicalPixels(150, dpi));

  // Drops the reports of the opening and the first resize, so that only the next one is judged.
  changes_.clear();
  const auto outer = window->status().outer;
  SetWindowPos(window->handle(), nullptr, 0, 0, outer.width + 40, outer.height + 30, SWP_NOMOVE | SWP_NOZORDER);
  pumpMessages();
  area = window->clientArea();
  // One resize may be reported more than once; only the last report has to match the final area.
  // The assertion also keeps back() from running on an empty list.
  ASSERT_GE(count(WindowChange::Kind::Resized), 1);
  EXPECT_EQ(changes_.back().kind, WindowChange::Kind::Resized);
  EXPECT_EQ(changes_.back().width, area.right);
  EXPECT_EQ(changes_.back().height, area.bottom);
}

TEST_F(MainWindowTest, AClosingRequestIsReportedAndTheWindowStays) {
  auto window = open(smallWindow());
  ASSERT_TRUE(window);
  // Sent rather than posted, so the window has handled it on return and no pumping is needed.
  SendMessageW(window->handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(count(WindowChange::Kind::CloseRequested), 1);
  EXPECT_TRUE(IsWindow(window->handle()));
  // Copied out first, because the window object can no longer be asked once it is reset.
  HWND handle = window->handle();
  window.reset();
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(count(WindowChange::Kind::Destroyed), 0);  // its owner closed it: nothing more is reported
}

}  // namespace
}  // namespace palumeno::platform::windowsos
