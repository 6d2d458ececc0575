#pragma once
// A real press and release of the pointer near the top-left corner of the shell page or of the framed service's
// frame: the engine counts it as the user's, in whatever document is there.
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace palumeno::testing {

inline void clickCorner(EngineHarness& host, bool inService) {
  // The shell's splash takes the pointer for its first seconds.
  ASSERT_TRUE(host.waitUntil("!document.getElementById('splash')"));
  double x = 20, y = 20;
  if (inService) {
    auto box = host.eval(
        "(() => { const r = document.getElementById('pm').getBoundingClientRect(); "
        "return [r.left, r.top]; })()");
    ASSERT_TRUE(box) << box.error();
    x += (*box)[0].get<double>();
    y += (*box)[1].get<double>();
  }
  for (const char* type : {"mousePressed", "mouseReleased"}) {
    auto sent = host.command("Input.dispatchMouseEvent",
                             {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}});
    ASSERT_TRUE(sent) << sent.error();
  }
}

}  // namespace palumeno::testing
