#pragma once
// The window's events as the pages hear them: the one list of their names. The page API's HostEvent constants
// are filled in from it when the page scripts are made.

namespace palumeno::bridge::host_event {

inline constexpr const char* kResize = "host://resize";
inline constexpr const char* kMove = "host://move";
inline constexpr const char* kCloseRequested = "host://close-requested";
inline constexpr const char* kDestroyed = "host://destroyed";
inline constexpr const char* kFocus = "host://focus";
inline constexpr const char* kBlur = "host://blur";
inline constexpr const char* kScaleChange = "host://scale-change";
inline constexpr const char* kThemeChanged = "host://theme-changed";
inline constexpr const char* kDragEnter = "host://drag-enter";
inline constexpr const char* kDragOver = "host://drag-over";
inline constexpr const char* kDragDrop = "host://drag-drop";
inline constexpr const char* kDragLeave = "host://drag-leave";

// Each event under the name of its page constant.
struct Constant {
  const char* constant;
  const char* name;
};
inline constexpr Constant kConstants[] = {
    {"WINDOW_RESIZED", kResize},
    {"WINDOW_MOVED", kMove},
    {"WINDOW_CLOSE_REQUESTED", kCloseRequested},
    {"WINDOW_DESTROYED", kDestroyed},
    {"WINDOW_FOCUS", kFocus},
    {"WINDOW_BLUR", kBlur},
    {"WINDOW_SCALE_FACTOR_CHANGED", kScaleChange},
    {"WINDOW_THEME_CHANGED", kThemeChanged},
    {"DRAG_ENTER", kDragEnter},
    {"DRAG_OVER", kDragOver},
    {"DRAG_DROP", kDragDrop},
    {"DRAG_LEAVE", kDragLeave},
};

}  // namespace palumeno::bridge::host_event
