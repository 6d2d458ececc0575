#pragma once
// Z85 (ZeroMQ RFC 32): four bytes as five printable characters, used for the invoke key.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace palumeno {

// Fails unless the length is a multiple of 4.
Result<std::string> z85Encode(std::span<const std::uint8_t> bytes);

// Fails unless the length is a multiple of 5, every character is of the Z85 alphabet and
// every group of five fits in 32 bits.
Result<std::vector<std::uint8_t>> z85Decode(std::string_view text);

}  // namespace palumeno
