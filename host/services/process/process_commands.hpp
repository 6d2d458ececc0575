#pragma once
// The process service's bridge commands: exit with a status, and restart.
#include <cstdint>
#include <functional>

#include "bridge/commands.hpp"

namespace palumeno::process {

// The status an exit request carries when the program is to start again; the program itself exits with 0.
inline constexpr int kRestartStatus = INT32_MAX;

struct ProgramEnd {
  // Both only post their request to the main loop, from any thread.
  std::function<void(int status)> exit;
  std::function<void()> restart;
};

// Both post to the main loop, which may be busy.
inline constexpr CommandDeclaration kProcessCommands[] = {{"exit"}, {"restart"}};
inline constexpr CommandGroup kProcessGroup{"process", "process", kProcessCommands};

bridge::CommandSet processCommands(ProgramEnd end);

}  // namespace palumeno::process
