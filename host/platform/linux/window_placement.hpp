#pragma once
// Where the engine's window goes: its size with the engine's frame around the page, centred on the screen.
#include <optional>

#include <nlohmann/json.hpp>

namespace palumeno::platform::linuxos {

struct ScreenArea {
  int x, y, width, height;
};

// `measured` is what the page told: [frame width, frame height, screen left, top, width, height]; anything
// else counts as no measure. `screen` is the area to centre on when the page could not tell it. The answer is
// the bounds for Browser.setWindowBounds.
nlohmann::json windowBounds(const nlohmann::json& measured, std::optional<ScreenArea> screen, int width, int height,
                            bool center);

}  // namespace palumeno::platform::linuxos
