#pragma once
#include <filesystem>

namespace palumeno::platform::linuxos {

// Sets, in the engine's profile, what the host depends on and the protocol cannot set: the window has the
// system's frame, so that its caption is the one the host gives it, and the framed service's cookies are taken.
// Everything else in the file is kept.
void applyProfilePreferences(const std::filesystem::path& profileDir);

}  // namespace palumeno::platform::linuxos
