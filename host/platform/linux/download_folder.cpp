#include "platform/linux/download_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace palumeno::platform::linuxos {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
// A folder holding this many numbered copies of one name is full enough.
constexpr unsigned kMaxNumbered = 10000;
constexpr std::uintmax_t kMaxUserDirsBytes = std::uintmax_t{64} * 1024;

std::string environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// Moves without ever replacing: the kernel refuses when the name is taken.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::filesystem::path> downloadFolderFromUserDirs(std::string_view text, const std::string& home) {
  std::optional<std::filesystem::path> found;
  std::istringstream lines{std::string(text)};
  for (std::string line; std::getline(lines, line);) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    // Up to the closing quote; a backslash keeps the character after it, a quote too.
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < rest.size() && !closed; ++i) {
      if (rest[i] == '"') {
        closed = true;
      } else {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        value += rest[i];
      }
    }
    if (!closed) continue;
    // The file's own rule: a path is absolute or relative to $HOME, nothing else.
    if (value.starts_with("$HOME")) {
      std::string tail = value.substr(5);
      if (!tail.empty() && tail.front() != '/') continue;
      value = home + tail;
    } else if (!value.starts_with("/")) {
      continue;
    }
    found = std::filesystem::path(value).lexically_normal();
  }
  return found;
}

std::filesystem::path userDownloadFolder() {
  std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  std::filesystem::path dirs =
      (config.starts_with("/") ? std::filesystem::path(config) : std::filesystem::path(home) / ".config") /
      "user-dirs.dirs";
  std::error_code ec;
  auto size = std::filesystem::file_size(dirs, ec);
  if (!ec && size <= kMaxUserDirsBytes)
    if (std::ifstream in(dirs); in) {
      std::stringstream text;
      text << in.rdbuf();
      if (auto folder = downloadFolderFromUserDirs(text.str(), home)) return *folder;
    }
  return std::filesystem::path(home) / "Downloads";
}

std::string safeFileName(std::string_view suggested) {
  std::string name;
  for (unsigned char c : suggested) {
    if (c < 0x20 || c == 0x7f) continue;
    name += (c == '/' || c == '\\') ? '_' : static_cast<char>(c);
  }
  if (name.size() > kMaxNameBytes) {
    // Cut on a character's start, keeping the extension where there is a short one.
    auto dot = name.rfind('.');
    std::string extension = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
    std::size_t keep = kMaxNameBytes - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    name = name.substr(0, keep) + extension;
  }
  // After the cut, which may leave the extension alone: a leading dot would hide the file.
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? "download" : name;
}

std::string numberedName(const std::string& name, unsigned n) {
  if (n == 0) return name;
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = name.size();
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

std::optional<std::filesystem::path> placeWithoutReplacing(const std::filesystem::path& staged,
                                                           const std::filesystem::path& folder, const std::string& name,
                                                           std::string& why) {
  std::error_code ec;
  std::filesystem::path from = staged;
  std::filesystem::path copy;
  auto giveUp = [&](std::string reason) -> std::optional<std::filesystem::path> {
    why = std::move(reason);
    std::filesystem::remove(staged, ec);
    if (!copy.empty()) std::filesystem::remove(copy, ec);
    return std::nullopt;
  };
  for (unsigned n = 0; n < kMaxNumbered; ++n) {
    std::filesystem::path target = folder / numberedName(name, n);
    int error = renameNoReplace(from, target);
    if (error == 0) {
      if (!copy.empty()) std::filesystem::remove(staged, ec);
      return target;
    }
    if (error == EEXIST) continue;
    if (error != EXDEV || !copy.empty()) return giveUp(std::strerror(error));
    // Another file system: copied beside the target first, under a hidden name, so that the name it gets is
    // only ever given to a whole file.
    copy = folder / ("." + name + ".palumeno-part");
    std::filesystem::remove(copy, ec);
    if (!std::filesystem::copy_file(staged, copy, ec)) return giveUp(ec.message());
    from = copy;
    --n;
  }
  return giveUp("too many files of that name");
}

std::optional<std::uint64_t> freeSpace(const std::filesystem::path& folder) {
  struct statvfs stats {};
  if (statvfs(folder.c_str(), &stats) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

}  // namespace palumeno::platform::linuxos
