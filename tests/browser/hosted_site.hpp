#pragma once
// The hosted application for tests: the HTTPS server of tests/fixtures/hosted_site.py on loopback.
#include <string>
#include <sys/types.h>

#include <nlohmann/json.hpp>

namespace palumeno::testing {

class HostedSite {
 public:
  explicit HostedSite(const std::string& hostName);
  ~HostedSite();
  HostedSite(const HostedSite&) = delete;
  HostedSite& operator=(const HostedSite&) = delete;

  int port() const { return port_; }
  // base64 SHA-256 of the certificate's public key, for the engine's test-only trust switch.
  const std::string& spki() const { return spki_; }
  // The requests the site has seen so far: [{path, referer}].
  nlohmann::json requests() const;

 private:
  pid_t pid_ = -1;
  int stdinFd_ = -1;
  int port_ = 0;
  std::string spki_;
};

}  // namespace palumeno::testing
