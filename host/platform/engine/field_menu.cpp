#include "platform/engine/field_menu.hpp"

#include <algorithm>

namespace palumeno::platform::engine {
namespace {

bool flag(const nlohmann::json& object, const char* name, bool otherwise) {
  auto it = object.find(name);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// Beyond any screen, so that no page can place the menu at an absurd place or overflow the arithmetic.
int coordinate(const nlohmann::json& object, const char* name) {
  constexpr double kLimit = 1 << 16;
  auto it = object.find(name);
  if (it == object.end() || !it->is_number()) return 0;
  double value = it->get<double>();
  if (!(value == value)) return 0;  // NaN
  return static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

}  // namespace

std::optional<FieldState> readFieldMenuReport(const nlohmann::json& report) {
  if (!report.is_object()) return std::nullopt;
  auto menu = report.find("fieldMenu");
  if (menu == report.end() || !menu->is_object()) return std::nullopt;
  FieldState field;
  // What a report leaves out keeps its careful default.
  field.writable = flag(*menu, "writable", field.writable);
  field.selection = flag(*menu, "selection", field.selection);
  field.secret = flag(*menu, "secret", field.secret);
  field.empty = flag(*menu, "empty", field.empty);
  field.pointer = flag(*menu, "pointer", field.pointer);
  field.screenX = coordinate(*menu, "x");
  field.screenY = coordinate(*menu, "y");
  return field;
}

bool fieldActionAvailable(FieldAction action, const FieldState& field, bool clipboardHasText) {
  switch (action) {
    case FieldAction::Cut:
      return field.writable && field.selection && !field.secret;
    case FieldAction::Copy:
      return field.selection && !field.secret;
    case FieldAction::Paste:
      return field.writable && clipboardHasText;
    case FieldAction::SelectAll:
      return !field.empty;
  }
  return false;
}

}  // namespace palumeno::platform::engine
