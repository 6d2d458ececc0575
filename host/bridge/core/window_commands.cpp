/*
 * Builds the tables that pair command names with handlers for a page's window and web view. Most
 * handlers come from three small factories: one turns the window's current status into JSON, one
 * performs a WindowAction, and one repeats a value fixed when the table was built. Each handler
 * answers its Call once, with ok or with fail. Those that touch the window hold a reference to the
 * WindowControl, so it must outlive the tables.
 */
#include "bridge/core/core_commands.hpp"

namespace palumeno::bridge {
namespace {

Json size(const Rect& r) { return {{"width", r.width}, {"height", r.height}}; }
Json position(const Rect& r) { return {{"x", r.x}, {"y", r.y}}; }

// Only the screen rectangle and the scale factor are read, so the name is null and the work area
// repeats the whole screen. A 1920 by 1080 screen at 0, 0 gives that size and position twice.
Json monitor(const WindowStatus& status) {
  return {{"name", nullptr},
          {"size", size(status.screen)},
          {"position", position(status.screen)},
          {"workArea", {{"position", position(status.screen)}, {"size", size(status.screen)}}},
          {"scaleFactor", status.scaleFactor}};
}

// A command that reads the window's status.
Command reading(WindowControl& window, std::function<Json(const WindowStatus&)> read) {
  // The window is captured by reference and the reader by copy, so the handler still works after
  // this function returns. The status is fetched anew at each call; if that fails, the reader does
  // not run and the error becomes the answer.
  return [&window, read](const Call& call) {
    auto status = window.status();
    status ? call.ok(read(*status)) : call.fail(status.error());
  };
}

Command acting(WindowControl& window, WindowAction action) {
  return [&window, action](const Call& call) {
    auto done = window.perform(action);
    done ? call.ok() : call.fail(done.error());
  };
}

}  // namespace

CommandSet windowCommands(const CoreContext& context) {
  WindowControl& w = context.window;
  // The fixed answers come from the first configured window. The list must not be empty, because
  // front on an empty container is undefined.
  const WindowSpec& mainWindow = context.config.windows.front();
  // The value is copied into the handler while the table is built, so is_resizable and its like
  // report the configuration, not later changes to the window.
  auto fixed = [](Json v) { return [v](const Call& call) { call.ok(v); }; };
  return {
      {"title", reading(w, [](const WindowStatus& s) { return Json(s.title); })},
      {"inner_size", reading(w, [](const WindowStatus& s) { return size(s.inner); })},
      {"outer_size", reading(w, [](const WindowStatus& s) { return size(s.outer); })},
      {"inner_position", reading(w, [](const WindowStatus& s) { return position(s.inner); })},
      {"outer_position", reading(w, [](const WindowStatus& s) { return position(s.outer); })},
      {"scale_factor", reading(w, [](const WindowStatus& s) { return Json(s.scaleFactor); })},
      {"theme", reading(w, [](const WindowStatus& s) { return Json(s.theme); })},
      {"is_visible", reading(w, [](const WindowStatus& s) { return Json(s.visible); })},
      {"is_focused", reading(w, [](const WindowStatus& s) { return Json(s.focused); })},
      {"is_maximized", reading(w, [](const WindowStatus& s) { return Json(s.maximized); })},
      {"is_minimized", reading(w, [](const WindowStatus& s) { return Json(s.minimized); })},
      {"is_fullscreen", reading(w, [](const WindowStatus& s) { return Json(s.fullscreen); })},
      {"current_monitor", reading(w, monitor)},
      {"primary_monitor", reading(w, monitor)},
      {"monitor_from_point", reading(w, monitor)},
      {"available_monitors", reading(w, [](const WindowStatus& s) { return Json::array({monitor(s)}); })},
      {"is_always_on_top", fixed(mainWindow.alwaysOnTop)},
      {"is_closable", fixed(mainWindow.closable)},
      {"is_decorated", fixed(mainWindow.decorations)},
      {"is_enabled", fixed(true)},
      {"is_maximizable", fixed(mainWindow.maximizable)},
      {"is_minimizable", fixed(mainWindow.minimizable)},
      {"is_resizable", fixed(mainWindow.resizable)},
      {"get_all_windows", fixed(Json::array({std::string(mainWindow.label)}))},
      // Names that only mobile systems give.
      {"activity_name", fixed(nullptr)},
      {"scene_identifier", fixed(nullptr)},
      {"cursor_position", [](const Call& call) { call.fail("the cursor position is not available on this platform"); }},
      {"show", acting(w, WindowAction::Show)},
      {"hide", acting(w, WindowAction::Hide)},
      {"minimize", acting(w, WindowAction::Minimize)},
      {"maximize", acting(w, WindowAction::Maximize)},
      {"internal_toggle_maximize", acting(w, WindowAction::ToggleMaximize)},
      {"set_focus", acting(w, WindowAction::Focus)},
      {"close", acting(w, WindowAction::Close)},
      {"set_title",
       [&w](const Call& call) {
         auto title = call.arg<std::string>("value");
         // Without a readable title the call ends here and the window keeps the one it has.
         if (!title) return call.fail(title.error());
         auto done = w.setTitle(*title);
         done ? call.ok() : call.fail(done.error());
       }},
  };
}

CommandSet webviewCommands(const CoreContext& context) {
  WindowControl& w = context.window;
  // The handler below outlives this function, so it gets a string of its own instead of a view
  // into the configuration.
  std::string label(context.config.windows.front().label);
  return {
      {"get_all_webviews",
       [label](const Call& call) {
         // The answer is an array of one object: for the label "main" it is [{"label": "main",
         // "windowLabel": "main"}].
         call.ok(Json::array({{{"label", label}, {"windowLabel", label}}}));
       }},
      // The web view fills its window.
      {"webview_position",
       [](const Call& call) {
         call.ok({{"x", 0}, {"y", 0}});
       }},
      {"webview_size", reading(w, [](const WindowStatus& s) { return size(s.inner); })},
      {"internal_toggle_devtools", acting(w, WindowAction::ToggleDevTools)},
  };
}

}  // namespace palumeno::bridge
