#pragma once
// Whether a call comes from the host's own pages (local) or from anywhere else (remote).
#include <span>
#include <string>

#include "support/url.hpp"

namespace palumeno::bridge {

struct CallOrigin {
  bool local = false;
  Url url;  // the caller's URL, local or not; permissions for remote calls match it against URL patterns
};

// Local: the app origin (an http or https URL with the host of an http(s) `appUrl`; the port is not
// compared), a URL under `appUrl` (same scheme, host and port, path inside its path at a segment boundary),
// or an http(s) URL whose host is a registered private scheme's name + ".localhost".
CallOrigin classifyOrigin(const Url& url, const Url& appUrl, std::span<const std::string> privateSchemes);

}  // namespace palumeno::bridge
