#pragma once
// The link-opening service's bridge command: open, within the open scope.
#include "bridge/commands.hpp"
#include "platform/system.hpp"

namespace palumeno::shell {

// Builds the open scope; `system` outlives the commands.
bridge::CommandSet shellCommands(platform::System& system);

}  // namespace palumeno::shell
