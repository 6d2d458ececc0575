#include "services/shell/program_names.hpp"

#include <algorithm>
#include <utility>

#include "support/unicode_lower.hpp"

namespace palumeno::shell {
namespace {

// Accepted name (lower case), name handed to the system.
constexpr std::pair<std::string_view, std::string_view> kPrograms[] = {
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
};

}  // namespace

std::optional<std::string> programFor(std::string_view given) {
  // No accepted name is long; a longer text is refused without being converted.
  if (given.size() > 64) return std::nullopt;
  // Full Unicode lower-casing, the same for every user: the Kelvin sign becomes "k" and a dotted capital I never
  // becomes a plain "i".
  std::string lower = unicodeLowerCase(given);
  auto found =
      std::ranges::find(kPrograms, std::string_view(lower), &std::pair<std::string_view, std::string_view>::first);
  if (found == std::end(kPrograms)) return std::nullopt;
  return std::string(found->second);
}

}  // namespace palumeno::shell
