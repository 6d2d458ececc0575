#pragma once
// How much of a Windows installer the user sees, as the updater settings name it. Read on every system, so
// that the same settings are accepted wherever the program runs.
#include <optional>
#include <string_view>

namespace palumeno {

enum class InstallMode { BasicUi, Quiet, Passive };

// "basicUi", "quiet" or "passive", as the updater settings name them; nullopt for any other word.
std::optional<InstallMode> installModeFromWord(std::string_view word);

}  // namespace palumeno
