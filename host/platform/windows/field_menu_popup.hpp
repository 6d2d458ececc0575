#pragma once
// The till's field menu drawn as a Win32 popup menu: the four items of the host's table, greyed where they cannot
// act on the field, at the pointer (or at the field, for the menu key).
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/field_menu.hpp"

namespace palumeno::platform::windowsos {

struct FieldMenuLine {
  engine::FieldAction action;
  std::wstring label;
  bool enabled;
};

// The menu's lines, in the table's order, for the field and the clipboard's state.
std::vector<FieldMenuLine> fieldMenuLines(const engine::FieldState& field, bool clipboardHasText);

// Shows the menu owned by `owner` and waits for the cashier, in the system's own menu loop, which dispatches the
// thread's messages meanwhile: the host's tasks run, and may end the owner (the menu then closes). The item
// taken; none when the menu was closed without one or could not be shown.
std::optional<engine::FieldAction> trackFieldMenu(HWND owner, const engine::FieldState& field);

}  // namespace palumeno::platform::windowsos
