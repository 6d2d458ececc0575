#pragma once
// The programs that a page may name to open an address with.
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::shell {

// The name handed to the system for a name a page gave, compared after Unicode lower-casing; none for a
// name outside the list.
std::optional<std::string> programFor(std::string_view given);

}  // namespace palumeno::shell
