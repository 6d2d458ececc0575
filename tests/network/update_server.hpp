#pragma once
// The update server for tests: tests/fixtures/update_server.py, HTTPS on loopback with a test CA, and a proxy.
#include <string>

#include "fixture_process.hpp"

namespace palumeno::testing {

class UpdateServer {
 public:
  // Serves the files of `folder`, when given, at /files/<name>.
  explicit UpdateServer(const std::string& folder = {})
      : process_("update_server.py", folder.empty() ? std::vector<std::string>{} : std::vector<std::string>{folder},
                 {"PORT", "PROXY", "CA"}) {}

  // https://127.0.0.1:<port> + path
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port()) + path; }
  int port() const { return std::stoi(process_.said("PORT")); }
  int proxyPort() const { return std::stoi(process_.said("PROXY")); }
  // The test CA's certificate, which only the tests trust.
  const std::string& caFile() const { return process_.said("CA"); }

 private:
  FixtureProcess process_;
};

}  // namespace palumeno::testing
