#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "assets/app_scheme.hpp"
#include "support/ascii.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kOpaqueOrigin = "null";

struct WebScheme {
  std::string_view name;
  std::string_view defaultPort;
};

// Schemes whose origin is their own host; every other scheme is a private one shown at <scheme>.localhost.
constexpr WebScheme kWebSchemes[] = {{"http", "80"}, {"https", "443"}};

// A scheme is a letter followed by letters, digits, "+", "-" or ".".
std::optional<std::string> schemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) {
    return std::nullopt;
  }
  const std::string_view scheme = url.substr(0, colon);
  const bool valid =
      std::ranges::all_of(scheme, [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
  if (!valid) return std::nullopt;
  return asciiLowerText(scheme);
}

// scheme://host[:port] of an http(s) URL; a default port is not part of an origin.
std::string webOrigin(const WebScheme& scheme, std::string_view url) {
  std::string_view rest = url.substr(scheme.name.size() + 1);
  rest.remove_prefix(std::min(rest.find_first_not_of("/\\"), rest.size()));
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.empty()) return std::string(kOpaqueOrigin);
  // The port follows the last ":" unless that ":" is inside an IPv6 address in brackets.
  const std::size_t colon = authority.rfind(':');
  const bool hasPort = colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos;
  const std::string_view host = hasPort ? authority.substr(0, colon) : authority;
  const std::string_view port = hasPort ? authority.substr(colon + 1) : std::string_view();
  std::string origin = std::string(scheme.name) + "://" + asciiLowerText(host);
  if (!port.empty() && port != scheme.defaultPort) origin.append(":").append(port);
  return origin;
}

}  // namespace

std::string windowOrigin(std::string_view windowUrl) {
  const std::optional<std::string> scheme = schemeOf(windowUrl);
  if (!scheme || *scheme == "data") return std::string(kOpaqueOrigin);
  const auto web = std::ranges::find(kWebSchemes, *scheme, &WebScheme::name);
  if (web != std::end(kWebSchemes)) return webOrigin(*web, windowUrl);
  return "http://" + *scheme + ".localhost";
}

}  // namespace palumeno
