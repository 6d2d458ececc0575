// The program: the host on this machine's platform layer. It reads no arguments.
#include "config/host_config.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "src/lib/host_app.hpp"

int main() {
  using namespace palumeno::platform::linuxos;
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  ChromiumWindowSystem windows(loop, EngineOptions{});
  palumeno::HostApp app(palumeno::hostConfig(), {loop, windows, dialogs, system});
  return app.run();
}
