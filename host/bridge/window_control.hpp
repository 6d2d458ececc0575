#pragma once
// What the window commands need of the window; implemented over the platform by the host.
// Calls block the calling worker until the main thread has answered.
#include <string>

#include "support/result.hpp"

namespace palumeno::bridge {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct WindowStatus {
  std::string title;
  Rect inner;  // the page's area, in screen coordinates
  Rect outer;
  Rect screen;
  double scaleFactor = 1.0;
  bool visible = true, focused = false, maximized = false, minimized = false, fullscreen = false;
  std::string theme;  // "light" or "dark"
};

enum class WindowAction { Show, Hide, Minimize, Maximize, Unmaximize, ToggleMaximize, Focus, Close, ToggleDevTools };

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual Result<WindowStatus> status() = 0;
  virtual Result<Unit> perform(WindowAction action) = 0;
  virtual Result<Unit> setTitle(const std::string& title) = 0;
};

}  // namespace palumeno::bridge
