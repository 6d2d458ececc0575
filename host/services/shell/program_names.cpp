#include "services/shell/program_names.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>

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

// Full Unicode lower-casing in the root locale: the same for every user, so the Kelvin sign becomes "k" and a
// dotted capital I never becomes a plain "i".
std::string lowerCased(std::string_view text) {
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  return lower;
}

}  // namespace

std::optional<std::string> programFor(std::string_view given) {
  // No accepted name is long; a longer text is refused without being converted.
  if (given.size() > 64) return std::nullopt;
  std::string lower = lowerCased(given);
  auto found =
      std::ranges::find(kPrograms, std::string_view(lower), &std::pair<std::string_view, std::string_view>::first);
  if (found == std::end(kPrograms)) return std::nullopt;
  return std::string(found->second);
}

}  // namespace palumeno::shell
