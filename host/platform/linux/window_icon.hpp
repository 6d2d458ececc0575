#pragma once
// The window's icon in the form X11 window managers read (_NET_WM_ICON).
#include <string_view>
#include <vector>

namespace palumeno::platform::linuxos {

// For 32, 64 and 128 pixels: width, height, then each pixel as ARGB, one per unsigned long as X11 wants them.
// Empty when the bytes are not an image.
std::vector<unsigned long> windowIconCardinals(std::string_view png);

}  // namespace palumeno::platform::linuxos
