#pragma once
// The hosted application for tests: the HTTPS server of tests/fixtures/hosted_site.py on loopback.
#include <string>

#include <nlohmann/json.hpp>

#include "fixture_process.hpp"

namespace palumeno::testing {

class HostedSite {
 public:
  explicit HostedSite(const std::string& hostName) : process_("hosted_site.py", {hostName}, {"PORT", "SPKI"}) {}

  int port() const { return std::stoi(process_.said("PORT")); }
  // base64 SHA-256 of the certificate's public key, for the engine's test-only trust switch.
  const std::string& spki() const { return process_.said("SPKI"); }
  // The requests the site has seen so far: [{path, referer}].
  nlohmann::json requests() const;

 private:
  FixtureProcess process_;
};

}  // namespace palumeno::testing
