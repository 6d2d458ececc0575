#pragma once
// An update endpoint template made into the URL that one check asks.
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/url.hpp"

namespace palumeno {

struct EndpointValues {
  std::string_view currentVersion;
  std::string_view target;      // the operating-system word, or the page's `target`
  std::string_view arch;        // the processor word
  std::string_view bundleType;  // the installer-kind word, "unknown" when unmarked
};

// The version as it goes into a URL: C0 controls, 0x7F, "+" and non-ASCII bytes percent-encoded
// (upper-case hex), so build metadata such as "+abc" is not read as a space by the server.
std::string encodedVersion(std::string_view version);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} in the endpoint: first the
// percent-encoded forms the parser leaves in paths, then the plain forms left in query strings.
// Fails with the URL parser's message when the result is no URL.
Result<Url> expandEndpoint(const Url& endpoint, const EndpointValues& values);

}  // namespace palumeno
