#pragma once
// Standard base64 (RFC 4648 alphabet with "+" and "/", padding required), as the updater's key and
// signatures are written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace palumeno {

// Strict: no whitespace, padding exactly as long as the last group needs, and unused bits of the last symbol
// zero. The first fault found, in that order, gives one of "Invalid symbol {byte}, offset {index}.",
// "Invalid input length: {symbols}", "Invalid last symbol {byte}, offset {index}." and "Invalid padding".
// A "=" followed by a symbol counts as an invalid symbol.
Result<std::vector<std::uint8_t>> base64Decode(std::string_view text);
// Padded, in one string of the exact length: bodies of megabytes pass through it.
std::string base64Encode(std::string_view bytes);

}  // namespace palumeno
