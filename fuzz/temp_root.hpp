#pragma once
// The one folder a fuzz target may write in, made under the system's temp folder (TMPDIR) on first use. Each
// input cleans up after itself, so only the empty folder is left when the run ends: libFuzzer ends without
// running exit handlers. The smoke script points TMPDIR at a folder of its own.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace palumeno::fuzz {

inline const std::filesystem::path& tempRoot() {
  static const std::filesystem::path root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "palumeno-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return root;
}

}  // namespace palumeno::fuzz
