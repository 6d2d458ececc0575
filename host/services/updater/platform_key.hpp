#pragma once
// Which download of a manifest is this build's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/updater/update_manifest.hpp"
#include "support/result.hpp"

namespace palumeno {

struct PlatformWords {
  std::string_view os;                        // "linux", "windows"
  std::string_view arch;                      // "x86_64"
  std::optional<std::string_view> installer;  // "deb", "nsis", ...; none when unmarked
};

// "{os}-{arch}-{installer}" when there is an installer word, then "{os}-{arch}".
std::vector<std::string> fallbackPlatformKeys(const PlatformWords& words);

// A dynamic manifest's one download; in a static one the entry under exactly `target` when given,
// else the first fallback key present.
Result<PlatformEntry> resolvePlatformEntry(const UpdateManifest& manifest, std::optional<std::string_view> target,
                                           const PlatformWords& words);

}  // namespace palumeno
