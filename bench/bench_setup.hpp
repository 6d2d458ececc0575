#pragma once
// What every benchmark sets up before it starts a host: a profile folder of its own, and a headless engine
// for which the framed service's address refuses at once, so the network is never part of a figure.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/host_config.hpp"
#include "platform/linux/engine_options.hpp"
#include "temp_folder.hpp"

namespace palumeno::bench {

// A new empty folder under the system's temporary folder.
inline std::filesystem::path freshFolder() { return testing::freshFolder("palumeno-bench"); }

inline platform::linuxos::EngineOptions headlessEngine() {
  platform::linuxos::EngineOptions options;
  options.headless = true;
  options.hostResolverRules.push_back("MAP " + std::string(hostConfig().serviceHost) + " 127.0.0.1:9");
  return options;
}

// The address the shell page frames.
inline std::string serviceAppUrl() { return "https://" + std::string(hostConfig().serviceHost) + "/app"; }

}  // namespace palumeno::bench
