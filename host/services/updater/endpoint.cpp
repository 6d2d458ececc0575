/*
 * Fills an endpoint's placeholders by replacing text in its serialized form, then parses the
 * result again, so a value that breaks the address yields the parser's error. Only the version is
 * percent-encoded; the other values go in unchanged.
 */
#include "services/updater/endpoint.hpp"

#include <array>
#include <cstdint>

namespace palumeno {
namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a value containing its own placeholder cannot
  // loop forever.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string encodedVersion(std::string_view version) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string encoded;
  for (char c : version) {
    const auto byte = static_cast<std::uint8_t>(c);
    // A plus sign can be read as a space in a query: "1.0+5" becomes "1.0%2B5".
    if (byte < 0x20 || byte >= 0x7F || c == '+') {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

Result<Url> expandEndpoint(const Url& endpoint, const EndpointValues& values) {
  const std::string version = encodedVersion(values.currentVersion);
  const std::array<std::pair<std::string_view, std::string_view>, 4> kPlaceholders = {{
      {"current_version", version},
      {"target", values.target},
      {"arch", values.arch},
      {"bundle_type", values.bundleType},
  }};
  std::string text = endpoint.href();
  // Serializing a URL encodes braces in the path but can leave them in the query, so both
  // spellings are replaced.
  for (const auto& [name, value] : kPlaceholders) replaceAll(text, "%7B%7B" + std::string(name) + "%7D%7D", value);
  for (const auto& [name, value] : kPlaceholders) replaceAll(text, "{{" + std::string(name) + "}}", value);
  return parseAbsoluteUrl(text);
}

}  // namespace palumeno
