#pragma once
// Addresses the engine does not load itself (mailto:, tel:, a program's own scheme) it hands to the desktop,
// after a dialog of its own. A till hands none, from any frame or popup: the engine runs with a desktop whose
// settings say that the engine itself handles every such scheme, which makes it drop the address without a
// dialog, and whose openers open nothing, should an address reach them anyway. Opening things outside is the
// link-opening service's job, which runs in the host with the real desktop.
#include <filesystem>
#include <string>
#include <vector>

namespace palumeno::platform::linuxos {

// Writes the engine's desktop commands into the profile and returns the engine's environment: the host's own,
// with those commands first on PATH.
std::vector<std::string> engineEnvironment(const std::filesystem::path& profileDir);

}  // namespace palumeno::platform::linuxos
