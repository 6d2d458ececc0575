#pragma once
// What a downloaded, verified installer is, and whether the running system can install it.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace palumeno {

enum class InstallerFormat { Zip, Nsis, Msi, Deb };

// The operating system that would run the installer.
enum class InstallTarget { Windows, Linux };

// By the first bytes, in this order: ZIP, Windows executable (taken as NSIS), MSI, Debian package. Windows
// installs NSIS, MSI and ZIP; Linux installs Debian packages and ZIP. Anything else, and anything shorter than
// two bytes, fails with "invalid updater binary format".
Result<InstallerFormat> recogniseInstaller(std::span<const std::uint8_t> bytes, InstallTarget target);

// The file extension an installer of this format is written with ("exe", "msi", "deb", "zip").
std::string_view installerExtension(InstallerFormat format);

struct ArchivedInstaller {
  std::size_t index;  // into the names given
  InstallerFormat format;
};

// The installer inside an unpacked ZIP: the first of the names (the regular files at the unpacked folder's
// top level, in listing order) whose extension is exactly one the target installs ("exe" or "msi" on
// Windows, "deb" on Linux). None: "binary for the current target not found in the archive".
Result<ArchivedInstaller> findArchivedInstaller(std::span<const std::string> topLevelNames, InstallTarget target);

}  // namespace palumeno
