#pragma once
// The shell page's two answers on its notice over a busy hosted application: wait longer, or reload it. The
// permission table grants them to the app's own pages only.
#include <functional>

#include "bridge/commands.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno {

// They only hand the choice on: nothing to wait for. Only the shell page calls them, through invoke.
inline constexpr CommandDeclaration kBusyFrameCommands[] = {{"keep_waiting", CommandRuns::AtOnce},
                                                            {"reload_busy", CommandRuns::AtOnce}};
inline constexpr CommandGroup kBusyFrameGroup{"frame", "", kBusyFrameCommands};

// Each command hands its choice to `answer` and is answered at once.
bridge::CommandSet busyFrameCommands(std::function<void(platform::BusyFrameChoice)> answer);

}  // namespace palumeno
