// The Windows main window's bounds: the configured client size at the monitor's DPI, the frame around it, centred
// on the work area, and never with its caption off the top or left of it.
#include "platform/windows/window_placement.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::windowsos {
namespace {

TEST(WindowsWindowPlacement, ClientSizeAtTheMonitorsScaleCentredWithItsFrame) {
  const FrameInsets frame{8, 31, 8, 8};  // a captioned, sizable window at 96 DPI
  const FrameInsets frame150{11, 45, 11, 11};
  struct Case {
    const char* what;
    WindowRect workArea;
    FrameInsets frame;
    unsigned dpi;
    bool center;
    WindowRect expected;
  } cases[] = {
      {"a large screen at 100 %", {0, 0, 2560, 1400}, frame, 96, true, {552, 230, 1456, 939}},
      {"a second monitor to the left", {-1920, 0, 1920, 1040}, frame, 96, true, {-1688, 50, 1456, 939}},
      {"150 %: physical pixels", {0, 0, 3840, 2100}, frame150, 144, true, {829, 347, 2182, 1406}},
      {"a screen smaller than the window", {0, 40, 1366, 728}, frame, 96, true, {0, 40, 1456, 939}},
      {"not centred: the work area's corner", {100, 50, 2560, 1400}, frame, 96, false, {100, 50, 1456, 939}},
  };
  for (const auto& c : cases) {
    auto bounds = mainWindowBounds(c.workArea, c.frame, c.dpi, 1440, 900, c.center);
    EXPECT_EQ(bounds.x, c.expected.x) << c.what;
    EXPECT_EQ(bounds.y, c.expected.y) << c.what;
    EXPECT_EQ(bounds.width, c.expected.width) << c.what;
    EXPECT_EQ(bounds.height, c.expected.height) << c.what;
  }
}

TEST(WindowsWindowPlacement, LogicalPixelsRoundToTheNearestPhysicalOne) {
  EXPECT_EQ(physicalPixels(1440, 96), 1440);
  EXPECT_EQ(physicalPixels(1440, 120), 1800);
  EXPECT_EQ(physicalPixels(1024, 144), 1536);
  EXPECT_EQ(physicalPixels(101, 120), 126);  // 126.25
  EXPECT_EQ(physicalPixels(3, 168), 5);      // 5.25
  EXPECT_EQ(physicalPixels(1, 144), 2);      // 1.5 rounds up
}

}  // namespace
}  // namespace palumeno::platform::windowsos
