#pragma once
// What the machine must offer before the engine can start: a display to show its window on and a temporary
// folder it can write. Without them the engine ends at once with a status that names neither; the till says
// which it is instead.
#include <filesystem>

#include "support/result.hpp"

namespace palumeno::platform::linuxos {

// `headless`: the engine draws nowhere and needs no display. `tempDir`: the folder the engine will use for its
// temporary files.
Result<Unit> machineCanRunEngine(bool headless, const std::filesystem::path& tempDir);

// The temporary folder the engine uses: $TMPDIR when set, else /tmp.
std::filesystem::path engineTempDir();

}  // namespace palumeno::platform::linuxos
