#pragma once
// Where the main window goes on Windows: its client area of the configured logical size at the monitor's DPI, the
// frame the system adds around it, centred on the monitor's work area. OS-free, so that it is tested anywhere.
#include "platform/web_view_window.hpp"

namespace palumeno::platform::windowsos {

// What the window's frame (caption, borders) adds around the client area at the DPI in question, in physical pixels.
struct FrameInsets {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Logical pixels at `dpi` (96 is a scale of 1) in physical pixels, rounded to the nearest.
int physicalPixels(int logical, unsigned dpi);

// The window's outer bounds in physical pixels. Centred on `workArea` when `center`, else at its top-left corner.
// A window larger than the work area keeps its caption on it: it is never placed above or left of it.
WindowRect mainWindowBounds(WindowRect workArea, FrameInsets frame, unsigned dpi, int width, int height, bool center);

}  // namespace palumeno::platform::windowsos
