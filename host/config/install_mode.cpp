/*
 * Finds a mode by comparing the word with a small constant table; case counts, so "quiet" gives
 * Quiet but "Quiet" gives nullopt.
 */
#include "config/install_mode.hpp"

#include <array>
#include <utility>

namespace palumeno {
namespace {

constexpr std::array<std::pair<std::string_view, InstallMode>, 3> kWords = {{
    {"basicUi", InstallMode::BasicUi},
    {"quiet", InstallMode::Quiet},
    {"passive", InstallMode::Passive},
}};

}  // namespace

std::optional<InstallMode> installModeFromWord(std::string_view word) {
  for (const auto& [name, mode] : kWords) {
    if (name == word) return mode;
  }
  return std::nullopt;
}

}  // namespace palumeno
