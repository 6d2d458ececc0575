#pragma once
// The link-opening service's bridge command: open, within the open scope.
#include "bridge/commands.hpp"
#include "platform/system.hpp"

namespace palumeno::shell {

inline constexpr CommandDeclaration kShellCommands[] = {
    // Starting a handler may take its time.
    {"open"},
    // The page API's ways to run programs and talk to them: this program runs none.
    {"execute", CommandRuns::OnWorker, CommandGrant::Nobody},
    {"spawn", CommandRuns::OnWorker, CommandGrant::Nobody},
    {"stdin_write", CommandRuns::OnWorker, CommandGrant::Nobody},
    {"kill", CommandRuns::OnWorker, CommandGrant::Nobody},
};
inline constexpr CommandGroup kShellGroup{"shell", "shell", kShellCommands};

// Builds the open scope; `system` outlives the commands.
bridge::CommandSet shellCommands(platform::System& system);

}  // namespace palumeno::shell
