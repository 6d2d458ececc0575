#include "platform/engine/internal_addresses.hpp"

#include <algorithm>
#include <string>

#include "support/ascii.hpp"

namespace palumeno::platform::engine {
namespace {

// The schemes of the engine's own pages, and of what would hand an address to another program of the engine's.
constexpr std::string_view kInternalSchemes[] = {
    "about",             // its version, flags, crash pages; the blank document too
    "chrome",            // its settings, history, downloads, print preview
    "edge",              // the same pages under the other engine's name
    "devtools",          // the developer tools
    "chrome-extension",  // an extension's pages
    "extension",         // the same, under a neutral name
    "view-source",       // a document's source
    "intent",            // an address that starts another program
    "chrome-untrusted",  // the engine's pages that show outside content
    "edge-untrusted",    // the same, under the other engine's name
};

bool asciiLetter(char c) { return asciiLower(c) >= 'a' && asciiLower(c) <= 'z'; }

// The scheme as the engine reads it: after leading controls and spaces, with tabs and line breaks left out, up to
// the first ':'; a letter, then letters, digits, '+', '-' and '.'. Lower case; empty when the address has none.
std::string schemeOf(std::string_view url) {
  std::size_t at = 0;
  while (at < url.size() && static_cast<unsigned char>(url[at]) <= ' ') ++at;
  std::string scheme;
  for (; at < url.size(); ++at) {
    const char c = url[at];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == ':') return scheme;
    const bool allowed =
        asciiLetter(c) || (!scheme.empty() && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!allowed) return {};
    scheme += asciiLower(c);
  }
  return {};
}

}  // namespace

bool internalAddress(std::string_view url) {
  const std::string scheme = schemeOf(url);
  return std::find(std::begin(kInternalSchemes), std::end(kInternalSchemes), scheme) != std::end(kInternalSchemes);
}

}  // namespace palumeno::platform::engine
