#pragma once
// Decompression of one whole Brotli stream (RFC 7932).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace palumeno {

// The decompressed bytes, or nothing when the input is not exactly one complete stream.
std::optional<std::string> brotliDecompress(std::span<const std::uint8_t> stream);

}  // namespace palumeno
