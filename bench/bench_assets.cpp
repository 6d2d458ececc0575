/*
 * Joins the built-in asset entries and the benchmark's own into one table, built on the first call
 * and shared by later ones.
 */
#include "bench_assets.hpp"

#include <vector>

namespace palumeno::bench {

const AssetTable& builtInAndBenchAssets() {
  static const std::vector<StoredAsset> entries = [] {
    std::vector<StoredAsset> all(builtInAssets().entries().begin(), builtInAssets().entries().end());
    all.insert(all.end(), benchAssets().entries().begin(), benchAssets().entries().end());
    return all;
  }();
  static const AssetTable table(entries);
  return table;
}

}  // namespace palumeno::bench
