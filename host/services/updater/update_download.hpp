#pragma once
// Downloading a found update and verifying its minisign signature: the body is read chunk by chunk with a
// progress message for each, and nothing that fails verification is ever kept.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/updater/http_get.hpp"
#include "services/updater/update_check.hpp"
#include "support/minisign_base64.hpp"
#include "support/result.hpp"

namespace palumeno::updater {

// The download's own arguments; headers given here replace the check's entirely.
struct DownloadOptions {
  std::optional<HttpHeaders> headers;  // checked, names lower-cased, repeated names kept
  std::optional<std::chrono::milliseconds> timeout;
};

// No installer comes near this; a larger body is refused rather than held in memory.
inline constexpr std::uint64_t kLargestInstaller = std::uint64_t{1} << 30;

// "Started" (with the content length or null) before the first chunk's "Progress", one "Progress" per chunk,
// then "Finished" when the body has ended, each handed to `progress`. Answers the verified installer.
Result<std::vector<std::uint8_t>> downloadUpdate(const FoundUpdate& update, const UpdaterSettings& settings,
                                                 const DownloadOptions& options, HttpClientSettings client,
                                                 const std::function<void(const nlohmann::json&)>& progress);

}  // namespace palumeno::updater
