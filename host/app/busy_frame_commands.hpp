#pragma once
// The shell page's two answers on its notice over a busy hosted application: wait longer, or reload it. The
// permission table grants them to the app's own pages only.
#include <functional>

#include "bridge/commands.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno {

// Each command hands its choice to `answer` and is answered at once.
bridge::CommandSet busyFrameCommands(std::function<void(platform::BusyFrameChoice)> answer);

}  // namespace palumeno
