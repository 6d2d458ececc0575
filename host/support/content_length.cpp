/*
 * Reads a Content-Length value digit by digit, giving up at the first character or size it cannot
 * accept.
 */
#include "support/content_length.hpp"

#include <limits>

namespace palumeno {

std::optional<std::uint64_t> contentLength(std::optional<std::string_view> header) {
  if (!header) return std::nullopt;
  std::string_view digits = *header;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps: after 1844674407370955161, a 5 still fits and a
    // 6 does not.
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace palumeno
