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
  // A command unanswered this long means the engine hangs.
  std::chrono::milliseconds hangTimeout{30000};
};

}  // namespace palumeno::platform::linuxos
