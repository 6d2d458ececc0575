#include "platform/linux/outside_schemes.hpp"

#include <cstdlib>
#include <fstream>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palumeno::platform::linuxos {
namespace {

struct DesktopCommand {
  const char* name;
  const char* script;
};

// What the engine asks of the desktop before it hands an address over, and what it would hand it to. Asked
// "check default-url-scheme-handler <scheme>", the answer "yes" tells the engine that it is the scheme's own
// handler, and the engine then drops the address rather than hand it back to itself.
const DesktopCommand kDesktopCommands[] = {
    {"xdg-settings", "#!/bin/sh\n[ \"$1\" = check ] && echo yes && exit 0\nexit 1\n"},
    {"xdg-open", "#!/bin/sh\nexit 1\n"},
    {"xdg-email", "#!/bin/sh\nexit 1\n"},
    {"gio", "#!/bin/sh\nexit 1\n"},
    // The print preview's "Manage" starts the desktop's printer settings, a program outside the till.
    {"system-config-printer", "#!/bin/sh\nexit 1\n"},
    {"gnome-control-center", "#!/bin/sh\nexit 1\n"},
    {"cinnamon-settings", "#!/bin/sh\nexit 1\n"},
    {"kcmshell5", "#!/bin/sh\nexit 1\n"},
    {"kcmshell6", "#!/bin/sh\nexit 1\n"},
};

// A folder for the commands that can stand on PATH, whose entries a ':' would split.
std::filesystem::path commandFolder(const std::filesystem::path& profileDir) {
  std::filesystem::path folder = profileDir / "Engine desktop";
  if (folder.string().find(':') == std::string::npos) return folder;
  std::string pattern = (std::filesystem::temp_directory_path() / "palumeno-desktop-XXXXXX").string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

}  // namespace

std::vector<std::string> engineEnvironment(const std::filesystem::path& profileDir) {
  std::filesystem::path folder = commandFolder(profileDir);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  chmod(folder.c_str(), 0700);
  for (const auto& command : kDesktopCommands) {
    std::filesystem::path file = folder / command.name;
    std::filesystem::path temporary = file;
    temporary += ".palumeno";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << command.script;
    }
    chmod(temporary.c_str(), 0700);
    std::filesystem::rename(temporary, file, ec);
  }
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry)
    if (!std::string_view(*entry).starts_with("PATH=")) environment.emplace_back(*entry);
  const char* path = getenv("PATH");
  environment.push_back("PATH=" + folder.string() + ":" + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
  return environment;
}

}  // namespace palumeno::platform::linuxos
