#pragma once
// Percent-decoding (RFC 3986) and the lossy UTF-8 reading that follows it wherever decoded bytes become text.
#include <string>
#include <string_view>

namespace palumeno {

// Every "%" followed by two hex digits becomes that byte; any other "%" stays as it is.
// The result is bytes, not necessarily UTF-8.
std::string percentDecode(std::string_view text);

// Bytes read as UTF-8; each maximal subpart of an ill-formed sequence becomes one U+FFFD,
// exactly as a web engine's UTF-8 decoder replaces it.
std::string utf8Lossy(std::string_view bytes);

}  // namespace palumeno
