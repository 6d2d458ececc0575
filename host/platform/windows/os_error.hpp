#pragma once
// A failure of a Windows call as the host reports it: the system's message, then its code.
#include <cstdint>

#include "support/result.hpp"

namespace palumeno::platform::windowsos {

// "<system message> (os error <code>)", the message without its line break, the code in decimal, or in hexadecimal
// for an HRESULT (0x80070057); "unknown error" when the system has no text for the code.
Error osError(std::uint32_t code);

}  // namespace palumeno::platform::windowsos
