#pragma once
#include <string_view>

#include "support/result.hpp"

namespace palumeno::bridge {

// Event names may hold only letters, digits, '-', '/', ':' and '_'.
Result<Unit> checkEventName(std::string_view name);

}  // namespace palumeno::bridge
