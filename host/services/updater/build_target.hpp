#pragma once
// The system this build runs on, as the update service names it: the word that endpoints and platform keys carry,
// and the installers it can run.
#include <string_view>

#include "services/updater/installer_format.hpp"

namespace palumeno::updater {

#ifdef _WIN32
inline constexpr std::string_view kOperatingSystemWord = "windows";
inline constexpr InstallTarget kBuildTarget = InstallTarget::Windows;
#else
inline constexpr std::string_view kOperatingSystemWord = "linux";
inline constexpr InstallTarget kBuildTarget = InstallTarget::Linux;
#endif

}  // namespace palumeno::updater
