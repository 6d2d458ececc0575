#pragma once
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/engine_process.hpp"

namespace palumeno::platform::linuxos {

// How the engine is started. The program always uses the defaults; tests and benchmarks
// run it headless and point the service host at a loopback server.
struct EngineOptions {
  std::vector<std::filesystem::path> engineLocations = defaultEngineLocations();
  bool headless = false;
  // Further host-resolver rules, e.g. "MAP cloud.example 127.0.0.1:4443".
  std::vector<std::string> hostResolverRules;
  std::vector<std::string> extraSwitches;
  // The browser process leaving the host's question unanswered this long means the engine hangs.
  std::chrono::milliseconds hangTimeout{30000};
  // A page's renderer leaving it unanswered this long is stuck: the shell page is started again at once, a
  // framed document of a patient origin is reported busy.
  std::chrono::milliseconds rendererHangTimeout{10000};
  // How long more a busy framed document may go without an answer before it is started again.
  std::chrono::milliseconds busyFrameGrace{60000};
};

}  // namespace palumeno::platform::linuxos
