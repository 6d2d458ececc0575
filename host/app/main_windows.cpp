// The program on Windows: the host on the Windows platform layer. It reads no arguments. Until the web view
// arrives its window system reports the engine missing, so the program shows the missing-engine notice and ends.
#include <windows.h>

#include "config/host_config.hpp"
#include "platform/windows/no_web_view_window_system.hpp"
#include "platform/windows/task_dialogs.hpp"
#include "platform/windows/windows_event_loop.hpp"
#include "platform/windows/windows_system.hpp"
#include "app/host_app.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace palumeno::platform::windowsos;
  WindowsEventLoop loop;
  WindowsSystem system;
  TaskDialogs dialogs(loop);
  NoWebViewWindowSystem windows;
  palumeno::HostApp app(palumeno::hostConfig(), {loop, windows, dialogs, system});
  return app.run();
}
