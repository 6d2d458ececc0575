#pragma once
#include <string>

#include "platform/system.hpp"

namespace palumeno {

// The per-run key that every bridge call must carry: 16 random bytes as 20 Z85 characters.
Result<std::string> drawInvokeKey(platform::System& system);

}  // namespace palumeno
