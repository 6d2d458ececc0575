/*
 * Turns 16 random bytes from the system into text; a failed draw returns before the zeroed buffer
 * is encoded.
 */
#include "app/invoke_key.hpp"

#include <array>

#include "support/z85.hpp"

namespace palumeno {

Result<std::string> drawInvokeKey(platform::System& system) {
  std::array<std::uint8_t, 16> bytes{};
  if (auto drawn = system.randomBytes(bytes); !drawn) return drawn.failure();
  return z85Encode(bytes);
}

}  // namespace palumeno
