#include "platform/windows/main_window.hpp"

#include <shellscalingapi.h>

#include "platform/windows/os_error.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/window_placement.hpp"

namespace palumeno::platform::windowsos {
namespace {

constexpr wchar_t kWindowClass[] = L"PalumenoMainWindow";

DWORD styleFor(const WindowSpec& config) {
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  if (!config.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME);
  if (!config.maximizable || !config.resizable) style &= ~static_cast<DWORD>(WS_MAXIMIZEBOX);
  if (!config.minimizable) style &= ~static_cast<DWORD>(WS_MINIMIZEBOX);
  return style;
}

FrameInsets frameAt(DWORD style, unsigned dpi) {
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectExForDpi(&frame, style, FALSE, 0, dpi);
  return {-frame.left, -frame.top, frame.right, frame.bottom};
}

bool registerClass(HINSTANCE instance) {
  static const bool registered = [instance] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window once it knows its object
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  return registered;
}

WindowRect rectOf(const RECT& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

}  // namespace

void becomePerMonitorDpiAware() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

MainWindow::MainWindow(const WindowSpec& config, Changed changed)
    : style_(styleFor(config)),
      minWidth_(config.minWidth),
      minHeight_(config.minHeight),
      maxWidth_(config.maxWidth),
      maxHeight_(config.maxHeight),
      changed_(std::move(changed)) {}

Result<std::unique_ptr<MainWindow>> MainWindow::open(const WindowSpec& config, Changed changed) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerClass(instance)) return osError(GetLastError());
  std::unique_ptr<MainWindow> made(new MainWindow(config, std::move(changed)));

  // The monitor it opens on is the primary one: its work area and its scale.
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  UINT dpiX = 96, dpiY = 96;
  if (!GetMonitorInfoW(monitor, &info)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) dpiX = GetDpiForSystem();
  const WindowRect bounds = mainWindowBounds(rectOf(info.rcWork), frameAt(made->style_, dpiX), dpiX, config.width,
                                             config.height, config.center);

  HWND window = CreateWindowExW(0, kWindowClass, toWide(config.title).c_str(), made->style_, bounds.x, bounds.y,
                                bounds.width, bounds.height, nullptr, nullptr, instance, nullptr);
  if (!window) return osError(GetLastError());
  made->window_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made.get()));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::procedure));
  // The size the window was made with was limited by the system's defaults, not by the configured bounds.
  SetWindowPos(window, nullptr, bounds.x, bounds.y, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (config.visible) ShowWindow(window, config.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
  return made;
}

MainWindow::~MainWindow() {
  if (!window_) return;
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no more reports from a window on its way out
  DestroyWindow(window_);
}

RECT MainWindow::clientArea() const {
  RECT area{0, 0, 0, 0};
  GetClientRect(window_, &area);
  return area;
}

WindowStatus MainWindow::status() const {
  WindowStatus status;
  RECT outer{}, inner = clientArea();
  GetWindowRect(window_, &outer);
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&inner), 2);
  status.inner = rectOf(inner);
  status.outer = rectOf(outer);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &info))
    status.screen = rectOf(info.rcMonitor);
  status.scaleFactor = GetDpiForWindow(window_) / 96.0;
  status.visible = IsWindowVisible(window_);
  status.focused = GetForegroundWindow() == window_;
  status.maximized = IsZoomed(window_);
  status.minimized = IsIconic(window_);
  return status;
}

void MainWindow::setTitle(const std::string& title) { SetWindowTextW(window_, toWide(title).c_str()); }

void MainWindow::report(WindowChange change) const {
  if (changed_) changed_(change);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handleMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETMINMAXINFO: {
      // The configured limits are logical pixels of the client area: at this monitor's scale, with the frame.
      const unsigned dpi = GetDpiForWindow(window_);
      const FrameInsets frame = frameAt(style_, dpi);
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {physicalPixels(minWidth_, dpi) + frame.left + frame.right,
                                physicalPixels(minHeight_, dpi) + frame.top + frame.bottom};
      if (maxWidth_) limits->ptMaxTrackSize.x = physicalPixels(*maxWidth_, dpi) + frame.left + frame.right;
      if (maxHeight_) limits->ptMaxTrackSize.y = physicalPixels(*maxHeight_, dpi) + frame.top + frame.bottom;
      return 0;
    }
    case WM_DPICHANGED: {
      // The system's suggestion keeps the window's logical size on the new monitor.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      const RECT area = clientArea();
      WindowChange change{WindowChange::Kind::ScaleChanged};
      change.width = area.right;
      change.height = area.bottom;
      change.scaleFactor = LOWORD(wParam) / 96.0;
      report(change);
      return 0;
    }
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        WindowChange change{WindowChange::Kind::Resized};
        change.width = LOWORD(lParam);
        change.height = HIWORD(lParam);
        report(change);
      }
      return 0;
    case WM_MOVE: {
      RECT outer{};
      GetWindowRect(window_, &outer);
      WindowChange change{WindowChange::Kind::Moved};
      change.x = outer.left;
      change.y = outer.top;
      report(change);
      return 0;
    }
    case WM_ACTIVATE:
      report(WindowChange{LOWORD(wParam) == WA_INACTIVE ? WindowChange::Kind::Blurred : WindowChange::Kind::Focused});
      break;
    case WM_CLOSE:
      report(WindowChange{WindowChange::Kind::CloseRequested});
      return 0;
    case WM_DESTROY:
      report(WindowChange{WindowChange::Kind::Destroyed});
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace palumeno::platform::windowsos
