#pragma once
// One GET over HTTP(S) for the update service: a fresh client per request, the body handed on chunk by chunk as
// the network delivers it, so that nothing waits for the whole answer unless its reader wants it.
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "support/http.hpp"
#include "support/result.hpp"

namespace palumeno::updater {

struct HttpClientSettings {
  std::string userAgent;
  // Total time of the request: connection, answer and body.
  std::optional<std::chrono::milliseconds> timeout;
  // A proxy for all traffic; without one, the proxies the environment names.
  std::optional<std::string> proxy;
  bool acceptInvalidCerts = false;
  bool acceptInvalidHostnames = false;
  // Trusted besides the system's certificate authorities; set only by tests, never from a page or a setting.
  std::string extraCaFile;
  // Tripped when the program closes: a transfer under way ends at once rather than hold up the program's end.
  std::stop_token stop;
};

struct HttpAnswer {
  long status = 0;
  HttpHeaders headers;  // of the final answer, after any redirects
  std::string url;      // the address that gave the final answer
};

// Gets each chunk of the body with the answer's status and headers; returning false stops the transfer.
using BodyReader = std::function<bool(const HttpAnswer& head, std::string_view chunk)>;

struct HttpOutcome {
  HttpAnswer answer;
  bool stopped = false;  // the reader asked to stop
  // Set when the answer came but its body broke off (time limit, connection lost, a stalled server):
  // "error reading a response body from url (<url>)".
  std::optional<std::string> bodyError;
};

// GET `url` with `headers` (which replace the defaults of the same name). Fails with "error sending request for
// url (<url>)" when no answer came (connection, TLS, time limit, a server that sends nothing for two minutes, or
// headers beyond 256 KiB), "error following redirect for url (<url>)" after more than 10 redirects or on a
// redirect from https to any other scheme, and "request cancelled for url (<url>): the program is closing" once
// the settings' stop is requested, whatever the transfer was waiting for.
Result<HttpOutcome> httpGet(const std::string& url, const HttpHeaders& headers, const HttpClientSettings& settings,
                            const BodyReader& read);

// The proxy the environment names for a URL of this scheme (HTTPS_PROXY or HTTP_PROXY, then ALL_PROXY, each in
// upper or lower case), and the hosts it leaves out (NO_PROXY).
struct EnvironmentProxy {
  std::string proxy;
  std::string noProxy;
};
EnvironmentProxy environmentProxy(std::string_view scheme,
                                  const std::function<std::optional<std::string>(const char*)>& getenv);

}  // namespace palumeno::updater
