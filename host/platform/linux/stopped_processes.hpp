#pragma once
// Processes of the engine that a signal has stopped: they answer nothing, not even the engine's own request to
// crash, so only their end lets the engine start their pages again.
#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace palumeno::platform::linuxos {

// The processes below `root` (children, their children, ...) that are stopped, as /proc under `proc` tells.
std::vector<pid_t> stoppedDescendants(pid_t root, const std::filesystem::path& proc = "/proc");

// Ends each of them; returns how many.
std::size_t killStoppedDescendants(pid_t root);

}  // namespace palumeno::platform::linuxos
