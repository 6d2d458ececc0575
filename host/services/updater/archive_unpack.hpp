#pragma once
// Unpacks a ZIP installer archive into a folder, refusing every entry that would land outside it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace palumeno::updater {

// Unpacks every entry under `folder` (which must exist). Absolute paths, "..", writing through links and links that
// point outside the folder fail with the archive reader's message; so do more than 4 GiB of contents or 65536 entries.
Result<Unit> unpackArchive(std::span<const std::uint8_t> archive, const std::filesystem::path& folder);

// The regular files directly in `folder`, in the order the file system lists them.
Result<std::vector<std::filesystem::path>> topLevelFiles(const std::filesystem::path& folder);

// A path as UTF-8 text, for matching and messages; empty for a Windows name that is not valid UTF-16.
std::string utf8Text(const std::filesystem::path& path);

}  // namespace palumeno::updater
