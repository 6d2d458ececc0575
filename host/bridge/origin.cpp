#include "bridge/origin.hpp"

#include <algorithm>

namespace palumeno::bridge {
namespace {

bool isWebScheme(const Url& url) { return url.scheme == "http" || url.scheme == "https"; }

// The app origin is reachable as http and as https, whichever the window uses; the port plays no part.
bool atAppOrigin(const Url& url, const Url& appUrl) {
  return isWebScheme(url) && isWebScheme(appUrl) && url.host == appUrl.host;
}

// Same scheme, host and port, and a path inside the app URL's path. The prefix must end at a
// segment boundary, so "/app" does not cover "/apple".
bool underAppUrl(const Url& url, const Url& appUrl) {
  if (url.scheme != appUrl.scheme || url.host != appUrl.host || url.port != appUrl.port) return false;
  const std::string& base = appUrl.path;
  if (!url.path.starts_with(base)) return false;
  return url.path.size() == base.size() || base.ends_with('/') || url.path[base.size()] == '/';
}

// Every private scheme is shown to pages at http(s)://<scheme>.localhost; names are lower case, as
// registered, and the URL parser has already lowered the host.
bool atPrivateScheme(const Url& url, std::span<const std::string> privateSchemes) {
  if (!isWebScheme(url) || !url.host) return false;
  return std::ranges::any_of(privateSchemes,
                             [&](const std::string& scheme) { return *url.host == scheme + ".localhost"; });
}

}  // namespace

CallOrigin classifyOrigin(const Url& url, const Url& appUrl, std::span<const std::string> privateSchemes) {
  const bool local = atAppOrigin(url, appUrl) || underAppUrl(url, appUrl) || atPrivateScheme(url, privateSchemes);
  return CallOrigin{.local = local, .url = url};
}

}  // namespace palumeno::bridge
