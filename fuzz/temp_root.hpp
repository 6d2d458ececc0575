#pragma once
// The one folder a fuzz target may write in, made under the system's temp folder (TMPDIR) on first use. Each
// input cleans up after itself, so only the empty folder is left when the run ends: libFuzzer ends without
// running exit handlers. The smoke script points TMPDIR at a folder of its own.
#include <cstdlib>
#include <filesystem>

#include "temp_folder.hpp"

namespace palumeno::fuzz {

inline const std::filesystem::path& tempRoot() {
  static const std::filesystem::path root = [] {
    auto folder = testing::freshFolder("palumeno-fuzz");
    if (folder.empty()) std::abort();
    return folder;
  }();
  return root;
}

}  // namespace palumeno::fuzz
