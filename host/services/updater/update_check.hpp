#pragma once
// One update check: ask each endpoint in turn for a manifest, decide whether it offers an update to this
// build, and resolve the download meant for this platform.
#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/updater/http_get.hpp"
#include "services/updater/update_manifest.hpp"
#include "services/updater/updater_settings.hpp"
#include "support/http.hpp"
#include "support/result.hpp"

namespace palumeno::updater {

// What this build substitutes into endpoints and platform keys.
struct BuildValues {
  std::string os;              // "linux"
  std::string arch;            // "x86_64"
  std::string currentVersion;  // the program's own version
  std::string bundleType;      // the installer-kind word, "unknown" when unmarked
  std::optional<std::string> installerWord;
  // Where the program's executable lies; the check refuses to run without it.
  std::optional<std::string> executableFolder;
};

// The check's arguments, already decoded.
struct CheckOptions {
  HttpHeaders headers;  // checked, names lower-cased, later names replacing earlier ones
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;   // an absolute URL
  std::optional<std::string> target;  // replaces the operating-system word, and is the only platform key tried
  bool allowDowngrades = false;
};

// An update that a check found, as later commands need it.
struct FoundUpdate {
  std::string currentVersion;
  std::string version;              // normalised, without a leading "v"
  std::optional<std::string> date;  // rewritten RFC 3339
  std::optional<std::string> notes;
  nlohmann::json rawJson;
  PlatformEntry download;
  HttpHeaders headers;  // the check's own, without the Accept it adds
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
};

// Runs the check; nothing to offer is an empty answer. `client` carries what every request shares (user agent,
// extra trust for tests); the settings' TLS flags and the options' time limit and proxy are applied to it.
Result<std::optional<FoundUpdate>> checkForUpdate(const UpdaterSettings& settings, const BuildValues& build,
                                                  const CheckOptions& options, HttpClientSettings client);

// The offer a page gets for a found update stored under `rid`.
nlohmann::json updateOffer(const FoundUpdate& update, std::uint32_t rid);

}  // namespace palumeno::updater
