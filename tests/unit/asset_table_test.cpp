#include "assets/asset_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/asset_sources.hpp"
#include "config/build_settings.hpp"

namespace palumeno {
namespace {

std::string readSource(std::string_view name) {
  const std::filesystem::path path = std::filesystem::path(asset_sources::kDirectory) / name;
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string withServiceHost(std::string text) {
  constexpr std::string_view kPlaceholder = "@SERVICE_HOST@";
  for (auto at = text.find(kPlaceholder); at != std::string::npos; at = text.find(kPlaceholder, at)) {
    text.replace(at, kPlaceholder.size(), build::kServiceHost);
  }
  return text;
}

TEST(BuiltInAssets, HoldExactlyTheSourceFilesWithTheServiceHostInTheShellPage) {
  const struct {
    std::string_view key;
    std::string expected;
  } kAssets[] = {
      {"/index.html", withServiceHost(readSource("index.html"))},
      {"/splash.html", readSource("splash.html")},
      {"/brand-logo.png", readSource("brand-logo.png")},
      {"/icon.png", readSource("icon.png")},
  };
  const AssetTable& table = builtInAssets();
  ASSERT_EQ(table.entries().size(), std::size(kAssets));
  for (const auto& [key, expected] : kAssets) {
    const auto content = table.read(key);
    ASSERT_TRUE(content.has_value()) << key;
    EXPECT_FALSE(content->empty()) << key;
    EXPECT_TRUE(*content == expected) << key << ": " << content->size() << " bytes, expected " << expected.size();
  }
}

TEST(BuiltInAssets, KeysCompareByteForByte) {
  const std::string_view kAbsent[] = {
      "/Index.html",
      "/ICON.PNG",
      "index.html",
      "/index.html/",
      "//index.html",
      "/index.htm",
      "/index",
      "/",
      "",
      std::string_view("/icon.png\0", 10),
  };
  for (std::string_view key : kAbsent) {
    EXPECT_FALSE(builtInAssets().read(key).has_value()) << testing::PrintToString(std::string(key));
  }
}

// Streams that do not decompress to one whole asset, made from a good one.
std::vector<std::vector<std::uint8_t>> damagedCopies(std::span<const std::uint8_t> good) {
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  trailing.push_back(0);
  return {
      {},
      {good.begin(), good.end() - 1},
      {good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)},
      trailing,
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
}

TEST(AssetTable, DamagedStreamCountsAsAbsentAndLeavesTheOthersReadable) {
  const auto builtIn = builtInAssets().entries();
  std::vector<std::string> intact;
  for (const StoredAsset& entry : builtIn) intact.push_back(builtInAssets().read(entry.key).value());
  for (std::size_t victim = 0; victim < builtIn.size(); ++victim) {
    for (const auto& damaged : damagedCopies(builtIn[victim].brotli)) {
      std::vector<StoredAsset> entries(builtIn.begin(), builtIn.end());
      entries[victim].brotli = damaged;
      const AssetTable table(entries);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto content = table.read(entries[i].key);
        EXPECT_EQ(content.has_value(), i != victim)
            << entries[i].key << " with " << builtIn[victim].key << " damaged to " << damaged.size() << " bytes";
        if (content) {
          EXPECT_TRUE(*content == intact[i]) << entries[i].key;
        }
      }
    }
  }
}

}  // namespace
}  // namespace palumeno
