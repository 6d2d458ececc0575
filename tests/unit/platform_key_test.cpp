#include "services/updater/platform_key.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

const PlatformWords kLinuxDeb{"linux", "x86_64", "deb"};
const PlatformWords kWindowsNsis{"windows", "x86_64", "nsis"};

UpdateManifest staticManifest(std::initializer_list<std::string> keys) {
  UpdateManifest manifest;
  manifest.platforms.emplace();
  for (const auto& key : keys) manifest.platforms->emplace(key, PlatformEntry{"https://d.example/" + key, key});
  return manifest;
}

TEST(PlatformKey, FallbackKeys) {
  EXPECT_EQ(fallbackPlatformKeys(kLinuxDeb), (std::vector<std::string>{"linux-x86_64-deb", "linux-x86_64"}));
  EXPECT_EQ(fallbackPlatformKeys(kWindowsNsis), (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(fallbackPlatformKeys({"linux", "aarch64", std::nullopt}), (std::vector<std::string>{"linux-aarch64"}));
}

TEST(PlatformKey, Resolution) {
  struct Case {
    std::initializer_list<std::string> keys;
    std::optional<std::string_view> target;
    PlatformWords words;
    std::string expected;  // the chosen entry's signature, or the error
  };
  const Case kCases[] = {
      {{"linux-x86_64", "linux-x86_64-deb"}, std::nullopt, kLinuxDeb, "linux-x86_64-deb"},
      {{"linux-x86_64", "linux-x86_64-rpm"}, std::nullopt, kLinuxDeb, "linux-x86_64"},
      {{"windows-x86_64"}, std::nullopt, kWindowsNsis, "windows-x86_64"},
      {{"windows-x86_64-msi"},
       std::nullopt,
       kWindowsNsis,
       "None of the fallback platforms `[\"windows-x86_64-nsis\", \"windows-x86_64\"]` were found in the response "
       "`platforms` object"},
      {{},
       std::nullopt,
       {"linux", "x86_64", std::nullopt},
       "None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object"},
      {{"win7", "windows-x86_64"}, "win7", kWindowsNsis, "win7"},
      {{"Win7", "windows-x86_64"},
       "win7",
       kWindowsNsis,
       "the platform `win7` was not found in the response `platforms` object"},
  };
  for (const auto& c : kCases) {
    const auto entry = resolvePlatformEntry(staticManifest(c.keys), c.target, c.words);
    EXPECT_EQ(entry.ok() ? entry->signature : entry.error(), c.expected);
  }
}

TEST(PlatformKey, DynamicManifestServesEveryPlatform) {
  UpdateManifest manifest;
  manifest.download = PlatformEntry{"https://d.example/any", "sig"};
  for (auto target : {std::optional<std::string_view>(), std::optional<std::string_view>("win7")}) {
    const auto entry = resolvePlatformEntry(manifest, target, kLinuxDeb);
    ASSERT_TRUE(entry.ok());
    EXPECT_EQ(entry->url, "https://d.example/any");
  }
  EXPECT_FALSE(resolvePlatformEntry(UpdateManifest{}, std::nullopt, kLinuxDeb).ok());
}

}  // namespace
}  // namespace palumeno
