#pragma once
// Request headers a page asks for: names must be HTTP tokens (sent lower case), values must not carry
// control characters, so nothing a page passes can end a header line early or add one of its own.
#include <string_view>

#include "support/http.hpp"
#include "support/result.hpp"

namespace palumeno {

// What a repeated name does: the update check keeps the last value, the download sends every pair.
enum class RepeatedHeader { Replace, Keep };

bool isHttpFieldName(std::string_view name);
// Anything but control characters; horizontal tab is allowed.
bool isHttpFieldValue(std::string_view value);

// Fails with "invalid HTTP header name" or "failed to parse header value" at the first bad pair.
Result<HttpHeaders> checkedRequestHeaders(const HttpHeaders& pairs, RepeatedHeader repeated);

}  // namespace palumeno
