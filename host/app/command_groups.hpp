#pragma once
// Every command group of the program, in one list: the permission table is derived from it, the bridge registers
// handlers only against it, and the page wrappers are checked against it when the program is built.
#include "app/busy_frame_commands.hpp"
#include "bridge/core/core_groups.hpp"
#include "config/command_group.hpp"
#include "services/dialog/dialog_commands.hpp"
#include "services/process/process_commands.hpp"
#include "services/shell/shell_commands.hpp"
#include "services/updater/updater_commands.hpp"

namespace palumeno {

inline constexpr CommandGroup kCommandGroups[] = {
    bridge::kAppGroup,     bridge::kEventGroup,  bridge::kPathGroup,     bridge::kResourcesGroup, bridge::kWindowGroup,
    bridge::kWebviewGroup, bridge::kImageGroup,  bridge::kMenuGroup,     bridge::kTrayGroup,      kBusyFrameGroup,
    shell::kShellGroup,    dialog::kDialogGroup, process::kProcessGroup, updater::kUpdaterGroup,
};

}  // namespace palumeno
