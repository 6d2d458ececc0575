#pragma once
// The update service's bridge commands, over the settings read at start-up.
#include <functional>
#include <memory>
#include <optional>

#include "bridge/commands.hpp"
#include "bridge/resource_table.hpp"
#include "platform/system.hpp"
#include "services/updater/update_check.hpp"
#include "services/updater/updater_settings.hpp"

namespace palumeno::updater {

// Filled once at start-up, before any command can run; read-only afterwards.
struct UpdaterState {
  std::optional<UpdaterSettings> settings;
  BuildValues build;
  HttpClientSettings client;  // what every request shares
  platform::System* system = nullptr;
  std::string appName;
  // Ends the program with the status, through its own exit path; called from a worker.
  std::function<void(int status)> exitProgram;
};

// A found update, kept in the page's resource table until the page closes it.
class PendingUpdate final : public bridge::Resource {
 public:
  explicit PendingUpdate(FoundUpdate update) : update(std::move(update)) {}
  const FoundUpdate update;
};

// A downloaded installer that passed verification, kept in the page's resource table.
class InstallerBytes final : public bridge::Resource {
 public:
  explicit InstallerBytes(std::vector<std::uint8_t> bytes) : bytes(std::move(bytes)) {}
  const std::vector<std::uint8_t> bytes;
};

// Each waits on the network or on the installer's hand-over.
inline constexpr CommandDeclaration kUpdaterCommands[] = {
    {"check"}, {"download"}, {"download_and_install"}, {"install"}};
inline constexpr CommandGroup kUpdaterGroup{"updater", "updater", kUpdaterCommands};

// check, download, install and download_and_install.
bridge::CommandSet updaterCommands(std::shared_ptr<const UpdaterState> state);

// Reads the check's arguments: headers, timeout, proxy, target, allowDowngrades.
Result<CheckOptions> checkOptions(const bridge::Call& call);

}  // namespace palumeno::updater
