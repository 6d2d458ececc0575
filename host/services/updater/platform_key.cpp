/*
 * Picks one download entry out of a manifest. A manifest without a platforms table yields its
 * single download; otherwise resolvePlatformEntry looks up the caller's target, or the keys that
 * fallbackPlatformKeys builds from the build's own words.
 */
#include "services/updater/platform_key.hpp"

namespace palumeno {
namespace {

// The keys as a bracketed list of quoted texts: ["linux-x86_64-deb", "linux-x86_64"].
std::string listed(const std::vector<std::string>& keys) {
  std::string text = "[";
  // Only the opening bracket is there before the first key, so a length above 1 means a comma is
  // due.
  for (const auto& key : keys) text += (text.size() > 1 ? ", \"" : "\"") + key + "\"";
  return text + "]";
}

}  // namespace

std::vector<std::string> fallbackPlatformKeys(const PlatformWords& words) {
  const std::string base = std::string(words.os) + "-" + std::string(words.arch);
  if (!words.installer) return {base};
  // The more specific key comes first because the lookup takes the first one present.
  return {base + "-" + std::string(*words.installer), base};
}

Result<PlatformEntry> resolvePlatformEntry(const UpdateManifest& manifest, std::optional<std::string_view> target,
                                           const PlatformWords& words) {
  if (!manifest.platforms) {
    if (manifest.download) return *manifest.download;
    return Error{"the `url` field was not set on the updater response"};
  }
  const auto& platforms = *manifest.platforms;
  // An explicit target has no fallback: if its key is missing, the build's own keys are not tried.
  if (target) {
    auto it = platforms.find(std::string(*target));
    if (it != platforms.end()) return it->second;
    return Error{"the platform `" + std::string(*target) + "` was not found in the response `platforms` object"};
  }
  const auto keys = fallbackPlatformKeys(words);
  for (const auto& key : keys) {
    if (auto it = platforms.find(key); it != platforms.end()) return it->second;
  }
  return Error{"None of the fallback platforms `" + listed(keys) + "` were found in the response `platforms` object"};
}

}  // namespace palumeno
