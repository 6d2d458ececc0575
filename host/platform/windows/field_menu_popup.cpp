#include "platform/windows/field_menu_popup.hpp"

#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

// A menu's command ids: the line's place in the table, from 1, since 0 is the menu's "nothing taken".
UINT commandOf(std::size_t line) { return static_cast<UINT>(line + 1); }

POINT placeOf(const engine::FieldState& field) {
  POINT at{field.screenX, field.screenY};
  // A right-click puts the menu where the pointer is, whatever the document says.
  if (field.pointer) GetCursorPos(&at);
  return at;
}

}  // namespace

std::vector<FieldMenuLine> fieldMenuLines(const engine::FieldState& field, bool clipboardHasText) {
  std::vector<FieldMenuLine> lines;
  for (const auto& item : engine::kFieldMenu)
    lines.push_back(
        {item.action, toWide(item.label), engine::fieldActionAvailable(item.action, field, clipboardHasText)});
  return lines;
}

std::optional<engine::FieldAction> trackFieldMenu(HWND owner, const engine::FieldState& field) {
  if (!IsWindow(owner)) return std::nullopt;
  HMENU menu = CreatePopupMenu();
  if (!menu) return std::nullopt;
  const auto lines = fieldMenuLines(field, IsClipboardFormatAvailable(CF_UNICODETEXT));
  for (std::size_t i = 0; i < lines.size(); ++i)
    AppendMenuW(menu, MF_STRING | (lines[i].enabled ? MF_ENABLED : MF_GRAYED), commandOf(i), lines[i].label.c_str());
  const POINT at = placeOf(field);
  // A menu whose owner is not in front stays open when the cashier clicks elsewhere.
  SetForegroundWindow(owner);
  const UINT taken = static_cast<UINT>(
      TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, owner, nullptr));
  DestroyMenu(menu);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (taken == commandOf(i) && lines[i].enabled) return lines[i].action;
  return std::nullopt;
}

}  // namespace palumeno::platform::windowsos
