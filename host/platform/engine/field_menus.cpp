#include "platform/engine/field_menus.hpp"

#include <utility>

namespace palumeno::platform::engine {

FieldMenus::FieldMenus(DevToolsChannel& connection, const PageTarget& page, Show show)
    : connection_(connection), page_(page), show_(std::move(show)) {}

FieldMenus::~FieldMenus() = default;

void FieldMenus::onRequest(const FieldState& field) {
  if (open_ || !show_) return;
  open_ = true;
  show_(field, whileAlive_([this](std::optional<FieldAction> action) {
          open_ = false;
          if (action) act(*action);
        }));
}

// Sent to the top page, whose engine hands keys to the focused frame: the field the menu was opened on keeps the
// focus through the menu, whichever document holds it.
void FieldMenus::act(FieldAction action) {
  for (const auto& item : kFieldMenu) {
    if (item.action != action) continue;
    connection_.send("Input.dispatchKeyEvent", {{"type", "rawKeyDown"}, {"commands", {item.editCommand}}},
                     page_.sessionId);
    connection_.send("Input.dispatchKeyEvent", {{"type", "keyUp"}}, page_.sessionId);
  }
}

}  // namespace palumeno::platform::engine
