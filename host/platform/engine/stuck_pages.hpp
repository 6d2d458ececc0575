#pragma once
// Pages whose renderer stops answering, as every window treats them. The hosted application's framed document may
// compute for long with a sale open: it is left running behind the shell's notice for a grace period, and started
// again only at its end or when the cashier asks. Any other page is ended at once, and loads again.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/busy_frames.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/document_registry.hpp"
#include "platform/engine/engine_watch.hpp"
#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

class StuckPages {
 public:
  struct Limits {
    // The browser process leaving the host's question unanswered this long means the engine hangs; zero for a
    // window whose engine reports its own failures.
    std::chrono::milliseconds browser{0};
    // A page's renderer leaving it unanswered this long is stuck.
    std::chrono::milliseconds renderer{10000};
    // How long more a busy framed document of a patient origin may go without an answer before it loads again.
    std::chrono::milliseconds busyGrace{60000};
  };
  struct Wiring {
    std::function<bool()> finished;  // the window is closed or failed: it reports nothing more
    std::function<void()> browserHung;
    // A renderer the host ended with the protocol's Page.crash: anything more the window does to make sure.
    std::function<void(const std::string& sessionId)> ended;
  };
  StuckPages(EventLoop& loop, DevToolsChannel& channel, const DocumentRegistry& documents,
             std::vector<std::string> patientOrigins, const WindowEvents& events, Limits limits, Wiring wiring);
  StuckPages(const StuckPages&) = delete;
  StuckPages& operator=(const StuckPages&) = delete;

  // The session's page is set up and running: it is watched from now on.
  void watch(const std::string& sessionId);
  // The session went.
  void forget(const std::string& sessionId);
  // The session's renderer crashed: it is not busy any more, and its new page gets time to load.
  void crashed(const std::string& sessionId);
  // Applies to every busy frame.
  void answer(BusyFrameChoice choice);

 private:
  void onHung(const std::string& sessionId);
  void end(const std::string& sessionId);
  void settle(const std::string& sessionId);
  // The frame a session runs, when it is a framed document of a patient origin.
  std::optional<std::string> patientFrame(const std::string& sessionId) const;

  DevToolsChannel& channel_;
  const DocumentRegistry& documents_;
  std::vector<std::string> patientOrigins_;
  const WindowEvents& events_;
  Wiring wiring_;
  EngineWatch watch_;
  BusyFrames busy_;
};

}  // namespace palumeno::platform::engine
