// The program on Windows: the host on the Windows platform layer, its web view WebView2. It reads no arguments.
#include <windows.h>

#include <ole2.h>

#include <filesystem>
#include <iostream>

#include "config/host_config.hpp"
#include "platform/windows/main_window.hpp"
#include "platform/windows/task_dialogs.hpp"
#include "platform/windows/webview2_window_system.hpp"
#include "platform/windows/windows_event_loop.hpp"
#include "platform/windows/windows_system.hpp"
#include "app/host_app.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace palumeno::platform::windowsos;
  becomePerMonitorDpiAware();
  // WebView2 and drag and drop need the main thread to be a single-threaded apartment with OLE.
  if (FAILED(OleInitialize(nullptr))) {
    std::cerr << "Failed to setup app: the main thread cannot use COM" << std::endl;
    return 1;
  }
  WindowsEventLoop loop;
  WindowsSystem system;
  TaskDialogs dialogs(loop);
  auto program = system.executablePath();
  WebView2WindowSystem windows(loop, program ? program->parent_path() : std::filesystem::path());
  palumeno::HostApp app(palumeno::hostConfig(), {loop, windows, dialogs, system});
  const int status = app.run();
  OleUninitialize();
  return status;
}
