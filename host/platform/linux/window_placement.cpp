/*
 * Turns the page's measurements and the wanted inner size into outer window bounds, adding a
 * position only when centring is asked for and a usable screen area is known.
 */
#include "platform/linux/window_placement.hpp"

#include <algorithm>

namespace palumeno::platform::linuxos {

nlohmann::json windowBounds(const nlohmann::json& measured, std::optional<ScreenArea> screen, int width, int height,
                            bool center) {
  bool valid =
      measured.is_array() && measured.size() == 6 && std::ranges::all_of(measured, &nlohmann::json::is_number_integer);
  int frameW = valid ? std::max(0, measured[0].get<int>()) : 0;
  int frameH = valid ? std::max(0, measured[1].get<int>()) : 0;
  // A page that did not answer (a busy machine) leaves the frame unknown, but never the centring.
  if (valid && measured[4].get<int>() > 0 && measured[5].get<int>() > 0)
    screen = ScreenArea{measured[2].get<int>(), measured[3].get<int>(), measured[4].get<int>(), measured[5].get<int>()};
  int outerW = width + frameW, outerH = height + frameH;
  nlohmann::json bounds = {{"width", outerW}, {"height", outerH}};
  if (center && screen && screen->width > 0 && screen->height > 0) {
    // A 1000 wide window on an area that starts at 60 and is 1920 wide gets left = 60 + 460 = 520.
    // One wider than the area starts at the area's edge instead of outside it.
    bounds["left"] = screen->x + std::max(0, (screen->width - outerW) / 2);
    bounds["top"] = screen->y + std::max(0, (screen->height - outerH) / 2);
  }
  return bounds;
}

}  // namespace palumeno::platform::linuxos
