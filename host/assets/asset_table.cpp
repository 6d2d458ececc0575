#include "assets/asset_table.hpp"

#include <algorithm>

#include "assets/brotli_stream.hpp"

namespace palumeno {

AssetTable::AssetTable(std::span<const StoredAsset> entries) : entries_(entries) {}

std::optional<std::string> AssetTable::read(std::string_view key) const {
  // Four entries: a scan is as fast as any index and needs no set-up.
  const auto it = std::ranges::find(entries_, key, &StoredAsset::key);
  if (it == entries_.end()) return std::nullopt;
  return brotliDecompress(it->brotli);
}

}  // namespace palumeno
