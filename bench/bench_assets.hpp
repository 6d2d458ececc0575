#pragma once
// Assets that only benchmark builds carry, embedded the way the built-in assets are.
#include "assets/asset_table.hpp"

namespace palumeno {

// The 2 MB incompressible file "/noise-2mb.bin", made at build time (see bench/CMakeLists.txt).
const AssetTable& benchAssets();

namespace bench {
// The built-in assets followed by the benchmark's own, for the host's app scheme to serve.
const AssetTable& builtInAndBenchAssets();
}  // namespace bench

}  // namespace palumeno
