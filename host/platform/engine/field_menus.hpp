#pragma once
// The till's field menu, from a document's request to the edit it makes: one menu at a time, drawn by the
// system's own part, and the item the cashier takes done by the engine's editing command in the focused field,
// as its key would do it.
#include <functional>
#include <memory>
#include <optional>

#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/field_menu.hpp"
#include "platform/engine/page_target.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

class FieldMenus {
 public:
  // Draws the menu for the field and calls `chosen` once: with the item taken, or with none when it was closed.
  using Show = std::function<void(const FieldState& field, std::function<void(std::optional<FieldAction>)> chosen)>;
  FieldMenus(DevToolsChannel& connection, const PageTarget& page, Show show);
  ~FieldMenus();
  FieldMenus(const FieldMenus&) = delete;
  FieldMenus& operator=(const FieldMenus&) = delete;

  // A document asked for the menu of the field the cashier right-clicked (or pressed the menu key in). While
  // one is open, further requests are dropped: a page that floods them gets one menu and keeps nothing.
  void onRequest(const FieldState& field);

 private:
  void act(FieldAction action);

  DevToolsChannel& connection_;
  const PageTarget& page_;
  Show show_;
  bool open_ = false;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
