#pragma once
// The command lines that start a Windows installer (NSIS or MSI) for an update. The installer gets the
// program's own arguments so that it can start the program again with them.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/install_mode.hpp"

namespace palumeno {

struct InstallerCommand {
  std::string file;
  std::string parameters;
};

// Quoted when empty or holding a space, a tab or "/"; backslashes before a double quote, and before the
// closing quote, doubled as the program's argument splitter expects.
std::string escapeNsisArgument(std::string_view argument);

// For msiexec's LAUNCHAPPARGS value: empty becomes four double quotes; one with a space or a double quote gets
// its double quotes written as four and is wrapped in two, after the "=" when it is a "-name=value" option.
std::string escapeMsiArgument(std::string_view argument);

// `programArguments` are the running program's arguments without its own path; `installerArguments` go to the
// installer exactly as written.
InstallerCommand nsisInstallerCommand(std::string_view installerPath, InstallMode mode,
                                      std::span<const std::string> programArguments,
                                      std::span<const std::string> installerArguments);

// msiexec from `systemRoot` (the SYSTEMROOT variable) when it is set to text, else found by the system.
InstallerCommand msiInstallerCommand(std::string_view installerPath, InstallMode mode,
                                     std::span<const std::string> programArguments,
                                     std::span<const std::string> installerArguments,
                                     std::optional<std::string_view> systemRoot);

}  // namespace palumeno
