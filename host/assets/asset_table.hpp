#pragma once
// The web content carried inside the executable: a fixed map from key to Brotli stream.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace palumeno {

struct StoredAsset {
  std::string_view key;  // begins with "/"; compared byte for byte
  std::span<const std::uint8_t> brotli;
};

// Immutable and stateless between reads, so any thread may read at any time.
class AssetTable {
 public:
  // The entries must outlive the table.
  explicit AssetTable(std::span<const StoredAsset> entries);

  // A freshly decompressed copy of the entry, or nothing when there is no such key or its
  // stream does not decompress.
  std::optional<std::string> read(std::string_view key) const;

  std::span<const StoredAsset> entries() const { return entries_; }

 private:
  std::span<const StoredAsset> entries_;
};

// The table built into the program: the shell page, the splash page, the brand logo and the icon.
const AssetTable& builtInAssets();

}  // namespace palumeno
