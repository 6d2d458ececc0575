#pragma once
// The till's own menu in a field the cashier types into, drawn by the host in place of the engine's: four items
// that act on that field and send nothing anywhere. Each system draws it natively from this one table.
#include <array>
#include <optional>

#include <nlohmann/json.hpp>

namespace palumeno::platform::engine {

enum class FieldAction { Cut, Copy, Paste, SelectAll };

struct FieldMenuItem {
  FieldAction action;
  const char* label;        // as the cashier reads it
  const char* editCommand;  // the engine's editing command that does it, as a key of the keyboard would
};

inline constexpr std::array<FieldMenuItem, 4> kFieldMenu = {{
    {FieldAction::Cut, "Taglia", "cut"},
    {FieldAction::Copy, "Copia", "copy"},
    {FieldAction::Paste, "Incolla", "paste"},
    {FieldAction::SelectAll, "Seleziona tutto", "selectAll"},
}};

// What the host's world of a document says of the field a menu was asked for.
// Its defaults are the most careful reading: nothing to cut, copy or paste into.
struct FieldState {
  bool writable = false;         // neither read-only nor disabled
  bool selection = false;        // some of its text is selected
  bool secret = true;            // a password field: its text is never copied out
  bool empty = true;             // it holds no text
  bool pointer = true;           // asked for with the pointer (else with the keyboard, at the field)
  int screenX = 0, screenY = 0;  // where the document puts the field's menu, in screen pixels
};

// The field's state from a report of the host's world; none when the report is not one of the field menu's.
// The report comes from a document's world and is read as any outside input: unknown or ill-typed members are
// left at their safe values, coordinates are clamped.
std::optional<FieldState> readFieldMenuReport(const nlohmann::json& report);

// Whether the item can act on the field; `clipboardHasText` only matters to Paste.
bool fieldActionAvailable(FieldAction action, const FieldState& field, bool clipboardHasText);

}  // namespace palumeno::platform::engine
