/*
 * Builds the permission table at compile time, in steps that each use the one before: the list of
 * command names, one shared entry saying who may call, the pairing of each name with that entry,
 * and the table that points at the pairs. The table owns nothing; its spans refer to constants at
 * namespace scope, which must stay there for the references handed out to remain valid. Granting
 * another command therefore takes one more line in the name list, and nothing else here changes.
 */
#include "config/permission_table.hpp"

#include <array>
#include <cstddef>

namespace palumeno {
namespace {

// The program's one capability: its own pages in the windows `main` and `splash` get the default permission
// sets of the core plugins, of dialog, shell, process and updater, and the window operations the shell
// page uses (close, hide, maximize, minimize, set_focus, set_title, show), and the two answers of its notice
// over a busy hosted application. Resolved into single commands:
constexpr std::string_view kGrantedCommands[] = {
    // app (8)
    "plugin:app|bridge_version",
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // dialog (3)
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // event (4)
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // frame (2): the answers of the shell page's notice over a busy hosted application
    "plugin:frame|keep_waiting",
    "plugin:frame|reload_busy",
    // image (5)
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|new",
    "plugin:image|rgba",
    "plugin:image|size",
    // menu (22)
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // path (8)
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process (2)
    "plugin:process|exit",
    "plugin:process|restart",
    // resources (1)
    "plugin:resources|close",
    // shell (1)
    "plugin:shell|open",
    // tray (12)
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // updater (4)
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview (4)
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window (35)
    "plugin:window|activity_name",
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|scene_identifier",
    "plugin:window|set_focus",
    "plugin:window|set_title",
    "plugin:window|show",
    "plugin:window|theme",
    "plugin:window|title",
};

// These labels are read as glob patterns. Neither holds a wildcard, so each matches just that
// label: "main" does not cover a window called "main2".
constexpr std::string_view kAppWindows[] = {"main", "splash"};

// The one entry behind every grant in this file, so a change here changes who may call all of the
// listed commands. A command that needs other windows, a remote origin or a scope must get an
// entry of its own.
constexpr PermissionEntry kAppPagesEntry{
    .context = ExecutionContext::localPages(),
    .windows = kAppWindows,
    .webviews = {},
    .scope = std::nullopt,
};

// Runs once, during compilation. The array takes its length from the name list, so no count has to
// be kept in step. Returning it by value is fine because its elements view the constants above,
// not anything local to the lambda.
constexpr auto kAllowed = [] {
  std::array<CommandEntries, std::size(kGrantedCommands)> allowed{};
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    // Each element views the same entry through a span of length one; at i = 0, for example,
    // "plugin:app|bridge_version" is paired with kAppPagesEntry. The entry needs static storage,
    // since a constant expression may not keep the address of a local.
    allowed[i] = {kGrantedCommands[i], std::span(&kAppPagesEntry, 1)};
  }
  return allowed;
}();

// With nothing under denied, a grant is withdrawn by taking its name off the list. The empty
// commandScopes fits the shared entry, whose scope is nullopt; an entry that gets a scope key
// needs a CommandScope with the same key here.
constexpr PermissionTable kTable{
    .allowed = kAllowed,
    .denied = {},
    .commandScopes = {},
    .globalScopes = {},
    .appManifestExists = false,
};

}  // namespace

const PermissionTable& permissionTable() { return kTable; }

}  // namespace palumeno
