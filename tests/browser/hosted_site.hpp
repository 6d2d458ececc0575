#pragma once
// The hosted application for tests: the HTTPS server of tests/fixtures/hosted_site.py on loopback.
#include <string>

#include <nlohmann/json.hpp>

#include "fixture_process.hpp"

namespace palumeno::testing {

// A site of another owner that the same loopback server also plays, for frames the application builds of another
// origin than its own.
inline constexpr char kOtherSiteHost[] = "devices.vendor.example";

class HostedSite {
 public:
  // While the file `downMarker` exists (when one is named), the site resets every connection; while `faultFile`
  // exists, it answers /app with the fault the file names (see hosted_site.py).
  explicit HostedSite(const std::string& hostName, const std::string& downMarker = {},
                      const std::string& faultFile = {})
      : process_("hosted_site.py", std::vector<std::string>{hostName, downMarker, faultFile}, {"PORT", "SPKI"}) {}

  int port() const { return std::stoi(process_.said("PORT")); }
  // base64 SHA-256 of the certificate's public key, for the engine's test-only trust switch.
  const std::string& spki() const { return process_.said("SPKI"); }
  // The requests the site has seen so far: [{method, path, referer}].
  nlohmann::json requests() const;

 private:
  FixtureProcess process_;
};

}  // namespace palumeno::testing
