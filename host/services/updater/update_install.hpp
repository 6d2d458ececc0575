#pragma once
// Installing a verified update: the installer is written into a private working folder (a ZIP is unpacked
// there), handed to the system to run once the program has ended, and the program then ends.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/system.hpp"
#include "services/updater/update_check.hpp"
#include "services/updater/updater_settings.hpp"
#include "services/updater/build_target.hpp"
#include "support/result.hpp"

namespace palumeno::updater {

struct InstallContext {
  platform::System& system;
  std::string appName;  // names the working folder and the installer file
  InstallTarget target = kBuildTarget;
};

// Everything up to the hand-over; on success the caller empties the resource tables and ends the program.
// Failing, nothing has been started, and only a working folder may be left behind.
Result<Unit> prepareInstall(const FoundUpdate& update, std::span<const std::uint8_t> installer,
                            const UpdaterSettings& settings, const InstallContext& context);

}  // namespace palumeno::updater
