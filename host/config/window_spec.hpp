/*
 * Plain description of a window, filled in as a constant and read through HostConfig::windows. The
 * texts are views, so whatever they point at must outlive the spec, as string literals do.
 */
#pragma once
// The one window entry of the host's fixed configuration.
#include <optional>
#include <string_view>

namespace palumeno {

enum class WindowTheme { System, Light, Dark };

struct WindowSpec {
  std::string_view label;
  bool create;
  std::string_view url;
  std::string_view title;
  // Logical pixels of the window's inner area.
  int width, height;
  int minWidth, minHeight;
  // An empty optional means no value was set, which differs from zero.
  std::optional<int> maxWidth, maxHeight;
  std::optional<int> x, y;
  bool center;
  bool resizable, maximizable, minimizable, closable;
  bool decorations;
  bool fullscreen, maximized;
  bool visible;
  bool focus, focusable;
  bool transparent;
  bool shadow;
  bool alwaysOnTop, alwaysOnBottom;
  bool skipTaskbar;
  bool contentProtected;
  WindowTheme theme;
  std::optional<std::string_view> userAgent;
  bool dragDropEnabled;
  bool zoomHotkeysEnabled;
  bool incognito;
  bool useHttpsScheme;
  bool javascriptDisabled;
  bool browserExtensionsEnabled;
  bool generalAutofillEnabled;
  std::optional<std::string_view> additionalBrowserArgs;
  std::optional<std::string_view> proxyUrl;
  std::optional<std::string_view> dataDirectory;
  // Three states: on, off, or nullopt when the configuration states no choice.
  std::optional<bool> devtools;
};

}  // namespace palumeno
