#include "platform/windows/window_placement.hpp"

#include <algorithm>
#include <cmath>

namespace palumeno::platform::windowsos {

int physicalPixels(int logical, unsigned dpi) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * dpi / 96.0));
}

WindowRect mainWindowBounds(WindowRect workArea, FrameInsets frame, unsigned dpi, int width, int height, bool center) {
  const int outerWidth = physicalPixels(width, dpi) + frame.left + frame.right;
  const int outerHeight = physicalPixels(height, dpi) + frame.top + frame.bottom;
  int x = workArea.x, y = workArea.y;
  if (center) {
    x = std::max(workArea.x, workArea.x + (workArea.width - outerWidth) / 2);
    y = std::max(workArea.y, workArea.y + (workArea.height - outerHeight) / 2);
  }
  return {x, y, outerWidth, outerHeight};
}

}  // namespace palumeno::platform::windowsos
