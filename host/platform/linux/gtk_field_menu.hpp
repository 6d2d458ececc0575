#pragma once
// The till's field menu drawn by GTK over the engine's window: the four items of the host's table, greyed where
// they cannot act, at the pointer (or at the field, for the menu key).
#include <functional>
#include <optional>

#include "platform/engine/field_menu.hpp"

namespace palumeno::platform::linuxos {

// Calls `chosen` once, on the main loop: with the item the cashier took, or none when the menu closed without one
// (or could not be shown: no display).
void showFieldMenu(const engine::FieldState& field, std::function<void(std::optional<engine::FieldAction>)> chosen);

}  // namespace palumeno::platform::linuxos
