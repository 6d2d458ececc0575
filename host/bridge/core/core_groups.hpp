#pragma once
// The bridge's built-in command groups, as declared: each command's name, where it runs and who may call it.
#include "config/command_group.hpp"

namespace palumeno::bridge {

// The program's name, version and identifier: answered from its configuration.
inline constexpr CommandDeclaration kAppCommands[] = {
    {"bridge_version", CommandRuns::AtOnce},
    {"bundle_type", CommandRuns::AtOnce},
    {"identifier", CommandRuns::AtOnce},
    {"name", CommandRuns::AtOnce},
    {"register_listener", CommandRuns::AtOnce},
    {"remove_listener", CommandRuns::AtOnce},
    {"supports_multiple_windows", CommandRuns::AtOnce},
    {"version", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kAppGroup{"app", "app", kAppCommands};

// Listening and emitting: only the bridge's own tables change.
inline constexpr CommandDeclaration kEventCommands[] = {
    {"emit", CommandRuns::AtOnce},
    {"emit_to", CommandRuns::AtOnce},
    {"listen", CommandRuns::AtOnce},
    {"unlisten", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kEventGroup{"event", "event", kEventCommands};

// Path arithmetic over text and the folders the host resolved at start.
inline constexpr CommandDeclaration kPathCommands[] = {
    {"basename", CommandRuns::AtOnce}, {"dirname", CommandRuns::AtOnce},
    {"extname", CommandRuns::AtOnce},  {"is_absolute", CommandRuns::AtOnce},
    {"join", CommandRuns::AtOnce},     {"normalize", CommandRuns::AtOnce},
    {"resolve", CommandRuns::AtOnce},  {"resolve_directory", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kPathGroup{"path", "path", kPathCommands};

// Closing a resource ends whatever object it holds, which may take its time.
inline constexpr CommandDeclaration kResourcesCommands[] = {
    {"close", CommandRuns::OnWorker},
};
inline constexpr CommandGroup kResourcesGroup{"resources", "core", kResourcesCommands};

// The window lives on the main thread: every command waits for it.
inline constexpr CommandDeclaration kWindowCommands[] = {
    {"activity_name", CommandRuns::OnWorker},
    {"available_monitors", CommandRuns::OnWorker},
    {"close", CommandRuns::OnWorker},
    {"current_monitor", CommandRuns::OnWorker},
    {"cursor_position", CommandRuns::OnWorker},
    {"get_all_windows", CommandRuns::OnWorker},
    {"hide", CommandRuns::OnWorker},
    {"inner_position", CommandRuns::OnWorker},
    {"inner_size", CommandRuns::OnWorker},
    {"internal_toggle_maximize", CommandRuns::OnWorker},
    {"is_always_on_top", CommandRuns::OnWorker},
    {"is_closable", CommandRuns::OnWorker},
    {"is_decorated", CommandRuns::OnWorker},
    {"is_enabled", CommandRuns::OnWorker},
    {"is_focused", CommandRuns::OnWorker},
    {"is_fullscreen", CommandRuns::OnWorker},
    {"is_maximizable", CommandRuns::OnWorker},
    {"is_maximized", CommandRuns::OnWorker},
    {"is_minimizable", CommandRuns::OnWorker},
    {"is_minimized", CommandRuns::OnWorker},
    {"is_resizable", CommandRuns::OnWorker},
    {"is_visible", CommandRuns::OnWorker},
    {"maximize", CommandRuns::OnWorker},
    {"minimize", CommandRuns::OnWorker},
    {"monitor_from_point", CommandRuns::OnWorker},
    {"outer_position", CommandRuns::OnWorker},
    {"outer_size", CommandRuns::OnWorker},
    {"primary_monitor", CommandRuns::OnWorker},
    {"scale_factor", CommandRuns::OnWorker},
    {"scene_identifier", CommandRuns::OnWorker},
    {"set_focus", CommandRuns::OnWorker},
    {"set_title", CommandRuns::OnWorker},
    {"show", CommandRuns::OnWorker},
    {"theme", CommandRuns::OnWorker},
    {"title", CommandRuns::OnWorker},
};
inline constexpr CommandGroup kWindowGroup{"window", "window", kWindowCommands};

// The web view fills the window; what it reports comes from the window.
inline constexpr CommandDeclaration kWebviewCommands[] = {
    {"get_all_webviews", CommandRuns::OnWorker},
    {"internal_toggle_devtools", CommandRuns::OnWorker},
    {"webview_position", CommandRuns::OnWorker},
    {"webview_size", CommandRuns::OnWorker},
};
inline constexpr CommandGroup kWebviewGroup{"webview", "webview", kWebviewCommands};

// No image, menu or tray of its own exists in this host, the window is the whole interface: these answer at
// once that they are not supported here.
inline constexpr CommandDeclaration kImageCommands[] = {
    {"from_bytes", CommandRuns::AtOnce}, {"from_path", CommandRuns::AtOnce}, {"new", CommandRuns::AtOnce},
    {"rgba", CommandRuns::AtOnce},       {"size", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kImageGroup{"image", "image", kImageCommands};

inline constexpr CommandDeclaration kMenuCommands[] = {
    {"append", CommandRuns::AtOnce},
    {"create_default", CommandRuns::AtOnce},
    {"get", CommandRuns::AtOnce},
    {"insert", CommandRuns::AtOnce},
    {"is_checked", CommandRuns::AtOnce},
    {"is_enabled", CommandRuns::AtOnce},
    {"items", CommandRuns::AtOnce},
    {"new", CommandRuns::AtOnce},
    {"popup", CommandRuns::AtOnce},
    {"prepend", CommandRuns::AtOnce},
    {"remove", CommandRuns::AtOnce},
    {"remove_at", CommandRuns::AtOnce},
    {"set_accelerator", CommandRuns::AtOnce},
    {"set_as_app_menu", CommandRuns::AtOnce},
    {"set_as_help_menu_for_nsapp", CommandRuns::AtOnce},
    {"set_as_window_menu", CommandRuns::AtOnce},
    {"set_as_windows_menu_for_nsapp", CommandRuns::AtOnce},
    {"set_checked", CommandRuns::AtOnce},
    {"set_enabled", CommandRuns::AtOnce},
    {"set_icon", CommandRuns::AtOnce},
    {"set_text", CommandRuns::AtOnce},
    {"text", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kMenuGroup{"menu", "menu", kMenuCommands};

inline constexpr CommandDeclaration kTrayCommands[] = {
    {"get_by_id", CommandRuns::AtOnce},
    {"new", CommandRuns::AtOnce},
    {"remove_by_id", CommandRuns::AtOnce},
    {"set_icon", CommandRuns::AtOnce},
    {"set_icon_as_template", CommandRuns::AtOnce},
    {"set_icon_with_as_template", CommandRuns::AtOnce},
    {"set_menu", CommandRuns::AtOnce},
    {"set_show_menu_on_left_click", CommandRuns::AtOnce},
    {"set_temp_dir_path", CommandRuns::AtOnce},
    {"set_title", CommandRuns::AtOnce},
    {"set_tooltip", CommandRuns::AtOnce},
    {"set_visible", CommandRuns::AtOnce},
};
inline constexpr CommandGroup kTrayGroup{"tray", "tray", kTrayCommands};

}  // namespace palumeno::bridge
