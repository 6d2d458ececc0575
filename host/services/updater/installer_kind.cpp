#include "services/updater/installer_kind.hpp"

#include <cstddef>

namespace palumeno::updater {
namespace {

constexpr std::size_t kPrefixLength = 24;
constexpr std::size_t kFieldLength = 40;

// Exactly one copy of the prefix lies in the program file; the tool finds it and overwrites the field after it.
// Volatile, so that the compiler reads the stamped bytes rather than the zeros it was built with.
[[gnu::used]] volatile const char palumeno_installer_kind[kPrefixLength + kFieldLength] = "PALUMENO_INSTALLER_KIND=";

}  // namespace

std::optional<std::string> installerKind() {
  std::string word;
  for (std::size_t i = kPrefixLength; i < kPrefixLength + kFieldLength; ++i) {
    char c = palumeno_installer_kind[i];
    if (c == '\0') break;
    bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!allowed) return std::nullopt;  // a damaged stamp marks nothing
    word.push_back(c);
  }
  if (word.empty()) return std::nullopt;
  return word;
}

}  // namespace palumeno::updater
