#include "bridge/event_name.hpp"

#include <algorithm>
#include <string>

namespace palumeno::bridge {
namespace {

// Letters and digits are the ASCII ones; a letter of another script is refused like any other character.
bool permitted(unsigned char c) {
  const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return letterOrDigit || std::string_view("-/:_").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

Result<Unit> checkEventName(std::string_view name) {
  if (std::ranges::all_of(name, [](char c) { return permitted(static_cast<unsigned char>(c)); })) return Unit{};
  return Error{"only alphanumeric, '-', '/', ':', '_' permitted for event names: " + std::string(name)};
}

}  // namespace palumeno::bridge
