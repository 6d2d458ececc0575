#pragma once
#include <filesystem>
#include <vector>

#include "platform/web_view_window.hpp"

namespace palumeno::platform::linuxos {

// Sets, in the engine's profile, what the host depends on and the protocol cannot set: the window has the
// system's frame, so that its caption is the one the host gives it, the framed service's cookies are taken, and the
// grants are the top origin's own settings. Everything else in the file is kept.
void applyProfilePreferences(const std::filesystem::path& profileDir, const std::vector<PermissionGrant>& grants = {});

}  // namespace palumeno::platform::linuxos
