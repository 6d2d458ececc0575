#pragma once
// What the host sets up on every session of the window (the page's and each framed process's) before its
// documents run: the host's scripts and bindings, and the attachment of further frames.
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/devtools_channel.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

// The engine hands posted texts to the host through this binding.
inline constexpr const char* kBindingName = kHostPostFunction;
// The world in which the host's own document scripts run, out of the page's reach.
inline constexpr char kHostWorld[] = "palumeno-host";
// The host's own world reports to the host through this binding, which exists only in that world.
inline constexpr char kHostWorldBinding[] = "__palumenoHostWorldPost";

// The protocol commands, in order. `dragDrop`: the window takes drops over; `offline`: the engine's network
// emulation is on.
std::vector<std::pair<std::string, Json>> sessionSetup(const WebViewSpec& webView, bool dragDrop, bool offline);

}  // namespace palumeno::platform::engine
