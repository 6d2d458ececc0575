#pragma once
#include "platform/dialogs.hpp"
#include "platform/event_loop.hpp"
#include "platform/system.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno {

// The operating system as the host sees it; the program and its tests choose the implementation.
struct PlatformServices {
  platform::EventLoop& loop;
  platform::WindowSystem& windows;
  platform::Dialogs& dialogs;
  platform::System& system;
};

}  // namespace palumeno
