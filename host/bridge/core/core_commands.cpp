#include "bridge/core/core_commands.hpp"

namespace palumeno::bridge {

CommandSet unsupportedCommands(std::initializer_list<const char*> names) {
  CommandSet commands;
  for (const char* name : names)
    commands.insert_or_assign(
        name,
        Command(
            [](const Call& call) { call.fail("Command " + call.request().cmd + " is not supported on this platform"); },
            Command::Runs::AtOnce));
  return commands;
}

void addCoreCommands(Bridge& bridge, const CoreContext& context) {
  // These answer from their arguments and the host's own tables, never waiting on anything.
  bridge.addPlugin("app", runningAtOnce(appCommands(context)));
  bridge.addPlugin("event", runningAtOnce(eventCommands()));
  bridge.addPlugin("path", runningAtOnce(pathCommands(context)));
  // Closing a resource ends whatever object it holds, which may take its time.
  bridge.addPlugin("resources", resourcesCommands());
  bridge.addPlugin("window", windowCommands(context));
  bridge.addPlugin("webview", webviewCommands(context));
  // No image, menu or tray of its own exists in this host: the window is the whole interface.
  bridge.addPlugin("image", unsupportedCommands({"from_bytes", "from_path", "new", "rgba", "size"}));
  bridge.addPlugin("menu", unsupportedCommands({"append",
                                                "create_default",
                                                "get",
                                                "insert",
                                                "is_checked",
                                                "is_enabled",
                                                "items",
                                                "new",
                                                "popup",
                                                "prepend",
                                                "remove",
                                                "remove_at",
                                                "set_accelerator",
                                                "set_as_app_menu",
                                                "set_as_help_menu_for_nsapp",
                                                "set_as_window_menu",
                                                "set_as_windows_menu_for_nsapp",
                                                "set_checked",
                                                "set_enabled",
                                                "set_icon",
                                                "set_text",
                                                "text"}));
  bridge.addPlugin("tray", unsupportedCommands({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                                                "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                                                "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
}

}  // namespace palumeno::bridge
