#pragma once
// The announced size of a download, reported to the page before the body arrives.
#include <cstdint>
#include <optional>
#include <string_view>

namespace palumeno {

// The Content-Length header's value as an unsigned decimal number, a leading "+" allowed. Unknown (nullopt)
// when the header is absent, holds a character outside visible ASCII and tab, or is not such a number or
// exceeds 64 bits.
std::optional<std::uint64_t> contentLength(std::optional<std::string_view> header);

}  // namespace palumeno
