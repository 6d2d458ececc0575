#pragma once
// Where a till's saved files go, and how one is put there without replacing a file the user already has.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::platform::linuxos {

// The user's download folder as the desktop names it: XDG_DOWNLOAD_DIR in $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config when unset), else ~/Downloads.
std::filesystem::path userDownloadFolder();
// The folder named by the text of a user-dirs.dirs file, given the home folder; none when it names none.
std::optional<std::filesystem::path> downloadFolderFromUserDirs(std::string_view text, const std::string& home);
// A name a page suggested, made safe for one file in one folder: no separators, no control characters, no
// leading dot, at most 200 bytes; "download" when nothing is left.
std::string safeFileName(std::string_view suggested);
// The n-th name tried for `name`: the name itself, then "receipt (1).pdf", "receipt (2).pdf", ...
std::string numberedName(const std::string& name, unsigned n);
// Moves `staged` into `folder` under the first numbered form of `name` that names no file yet; never replaces
// one. Returns where it went, or none (and the staged file is removed) when it cannot be put there.
std::optional<std::filesystem::path> placeWithoutReplacing(const std::filesystem::path& staged,
                                                           const std::filesystem::path& folder, const std::string& name,
                                                           std::string& why);
// Bytes a user may still write in the folder's file system; none when it cannot be told.
std::optional<std::uint64_t> freeSpace(const std::filesystem::path& folder);

}  // namespace palumeno::platform::linuxos
