// Where the window goes: centred on the screen that the page measured, or on the one X11 tells when no page
// answered in time.
#include "platform/linux/window_placement.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::linuxos {
namespace {

using nlohmann::json;

TEST(WindowPlacement, CentredWhetherOrNotThePageCouldBeMeasured) {
  const ScreenArea x11{0, 0, 1920, 1080};
  struct Case {
    const char* name;
    json measured;
    std::optional<ScreenArea> screen;
    json bounds;
  };
  const Case cases[] = {
      {"measured",
       json::parse("[0, 30, 0, 0, 1920, 1080]"),
       x11,
       {{"width", 1440}, {"height", 930}, {"left", 240}, {"top", 75}}},
      {"measured work area beside a panel",
       json::parse("[0, 0, 100, 20, 1820, 1060]"),
       x11,
       {{"width", 1440}, {"height", 900}, {"left", 290}, {"top", 100}}},
      {"no document answered", json(), x11, {{"width", 1440}, {"height", 900}, {"left", 240}, {"top", 90}}},
      {"a document between pages",
       json::parse("[0, 0, 0, 0, 0, 0]"),
       ScreenArea{0, 24, 1920, 1056},
       {{"width", 1440}, {"height", 900}, {"left", 240}, {"top", 102}}},
      {"a wrong answer",
       json::parse(R"(["a", 0, 0, 0, 1920, 1080])"),
       x11,
       {{"width", 1440}, {"height", 900}, {"left", 240}, {"top", 90}}},
      {"a screen smaller than the window",
       json::parse("[0, 0, 0, 0, 1280, 720]"),
       x11,
       {{"width", 1440}, {"height", 900}, {"left", 0}, {"top", 0}}},
      {"no screen to tell (headless)", json(), std::nullopt, {{"width", 1440}, {"height", 900}}},
  };
  for (const auto& c : cases) EXPECT_EQ(windowBounds(c.measured, c.screen, 1440, 900, true), c.bounds) << c.name;
  EXPECT_EQ(windowBounds(json(), x11, 1440, 900, false), json({{"width", 1440}, {"height", 900}}));
}

}  // namespace
}  // namespace palumeno::platform::linuxos
