#pragma once
// The program's main window on Windows: a Win32 window sized from the configuration in logical pixels of the monitor
// it opens on, whose client area the web view fills. The process is per-monitor DPI aware (the program's entry says
// so before any window exists), so sizes here are physical pixels and follow the monitor's scale.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/window_spec.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::windowsos {

class MainWindow {
 public:
  // Changes as the system reports them: Resized (client size), Moved (outer corner), Focused, Blurred,
  // ScaleChanged, CloseRequested (the window stays until its owner closes it) and Destroyed.
  using Changed = std::function<void(const WindowChange&)>;

  // On the thread that runs the message loop. The icon is the program's resource 1, where it has one.
  static Result<std::unique_ptr<MainWindow>> open(const WindowSpec& config, Changed changed);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND handle() const { return window_; }
  // The client area in its own coordinates: the web view's bounds.
  RECT clientArea() const;
  WindowStatus status() const;
  void setTitle(const std::string& title);

 private:
  MainWindow(const WindowSpec& config, Changed changed);
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void report(WindowChange change) const;

  HWND window_ = nullptr;
  DWORD style_;
  int minWidth_, minHeight_;
  std::optional<int> maxWidth_, maxHeight_;
  Changed changed_;
};

// Before the first window: sizes in physical pixels, each monitor at its own scale.
void becomePerMonitorDpiAware();

}  // namespace palumeno::platform::windowsos
