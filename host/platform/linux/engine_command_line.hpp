#pragma once
// The engine's command line, as a function of how the host starts it and nothing else: every switch can be
// checked without starting an engine.
#include <string>
#include <string_view>
#include <vector>

#include "config/window_spec.hpp"
#include "platform/linux/engine_options.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::linuxos {

// Switches written as one text, the way the configuration holds them ("--a --b=\"x y\""), one argument each.
// Whitespace separates them; double quotes keep whitespace inside one and are dropped.
std::vector<std::string> splitSwitches(std::string_view text);

// The arguments after the engine's own path. `asRoot`: the host runs as root, where the engine refuses to
// start with its sandbox on.
std::vector<std::string> engineCommandLine(const EngineOptions& options, const WindowSpec& window,
                                           const WebViewSpec& webView, bool asRoot);

}  // namespace palumeno::platform::linuxos
