// The program on Linux: the host on the Linux platform layer. It reads no arguments. Another system gets an
// entry point of its own beside this one.
#include <string>
#include <utility>

#include "config/build_settings.hpp"
#include "config/host_config.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "app/host_app.hpp"

int main() {
  using namespace palumeno::platform::linuxos;
  namespace build = palumeno::build;
  EngineOptions engine;
  // A sample build trusts the loopback sample service's certificate, and lets it play a public site as the real
  // service is (its host is then 127.0.0.1:<port>).
  if (*build::kSampleTrustSpki) {
    engine.extraSwitches.push_back(std::string("--ignore-certificate-errors-spki-list=") + build::kSampleTrustSpki);
    engine.extraSwitches.push_back(std::string("--ip-address-space-overrides=") + build::kServiceHost + "=public");
  }
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  ChromiumWindowSystem windows(loop, std::move(engine));
  palumeno::HostApp app(palumeno::hostConfig(), {loop, windows, dialogs, system});
  return app.run();
}
