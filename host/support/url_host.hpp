#pragma once
// The host of a URL: an IPv6 address in brackets, an opaque host for non-special schemes, else a domain that
// becomes ASCII and, when it ends in a number, an IPv4 address.
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::url_internal {

// The serialised host, or nullopt when the input is not a valid host.
std::optional<std::string> parseHost(std::string_view input, bool special);

}  // namespace palumeno::url_internal
