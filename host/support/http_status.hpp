#pragma once
// An HTTP status as a person reads it in an error.
#include <string>

namespace palumeno {

// "404 Not Found"; "<unknown status code>" in place of a phrase the standard does not give.
std::string statusWithReason(long status);

}  // namespace palumeno
