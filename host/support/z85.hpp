#pragma once
// Z85 (ZeroMQ RFC 32): four bytes as five printable characters, used for the invoke key.
#include <cstdint>
#include <span>
#include <string>

#include "support/result.hpp"

namespace palumeno {

// Fails unless the length is a multiple of 4.
Result<std::string> z85Encode(std::span<const std::uint8_t> bytes);

}  // namespace palumeno
