#pragma once
// Domain to ASCII, as the URL parser asks for it of a special URL's host.
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::url_internal {

// The domain's ASCII form (lower case, Punycode labels), or nullopt when it is refused. The input is
// well-formed UTF-8.
std::optional<std::string> domainToAscii(std::string_view domain);

}  // namespace palumeno::url_internal
