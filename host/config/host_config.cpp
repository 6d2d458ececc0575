/*
 * Builds the configuration from constants at compile time and returns a reference to that single
 * object. HostConfig holds only views and spans, so the window, icon and settings data live at
 * namespace scope, where they last for the whole run. Nothing is set up at start or changed later,
 * so callers on different threads can read it without a lock.
 */
#include "config/host_config.hpp"

#include "config/build_settings.hpp"

namespace palumeno {
namespace {

// Designated initialisers must keep the member order of WindowSpec. A field left out would
// silently become false, zero or empty, which is why each one is written down, even where it only
// says nullopt. The opening size of 1440 by 900 has to stay at or above the 1024 by 680 minimum.
constexpr WindowSpec kMainWindow{
    .label = "main",
    .create = true,
    .url = "index.html",
    .title = "Palumeno - Vazer ORO",
    .width = 1440,
    .height = 900,
    .minWidth = 1024,
    .minHeight = 680,
    .maxWidth = std::nullopt,
    .maxHeight = std::nullopt,
    .x = std::nullopt,
    .y = std::nullopt,
    .center = true,
    .resizable = true,
    .maximizable = true,
    .minimizable = true,
    .closable = true,
    .decorations = true,
    .fullscreen = false,
    .maximized = false,
    .visible = true,
    .focus = true,
    .focusable = true,
    .transparent = false,
    .shadow = true,
    .alwaysOnTop = false,
    .alwaysOnBottom = false,
    .skipTaskbar = false,
    .contentProtected = false,
    .theme = WindowTheme::System,
    .userAgent = std::nullopt,
    .dragDropEnabled = true,
    .zoomHotkeysEnabled = false,
    .incognito = false,
    .useHttpsScheme = false,
    .javascriptDisabled = false,
    .browserExtensionsEnabled = false,
    .generalAutofillEnabled = true,
    .additionalBrowserArgs = std::nullopt,
    .proxyUrl = std::nullopt,
    .dataDirectory = std::nullopt,
    .devtools = std::nullopt,
};

// An array even for one window, because HostConfig::windows is a span; its length follows from the
// initialiser.
constexpr WindowSpec kWindows[] = {kMainWindow};

constexpr std::string_view kIcons[] = {
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico", "icons/icon.png",
};

// "active" and "dialog" are kept for the update service, which ignores keys it does not know.
constexpr std::string_view kPluginSettings =
    R"({"updater":{"active":false,"dialog":true,"endpoints":["https://)" PALUMENO_SERVICE_HOST_LITERAL
    R"(/desktop/updates/{{target}}/{{arch}}/{{current_version}}"],"pubkey":")" PALUMENO_UPDATER_PUBKEY_LITERAL R"("}})";

constexpr HostConfig kHostConfig{
    .appName = "Palumeno",
    .appVersion = "1.0.0",
    .appIdentifier = "com.palumeno.pos",
    .appDescription = "Palumeno POS desktop wrapper",
    .packageName = "palumeno",
    .windows = kWindows,
    .globalBridgeObject = true,
    .contentSecurityPolicy = std::nullopt,
    .freezeObjectPrototype = false,
    .isolatedBridge = false,
    .assetFolder = "../src",
    .icons = kIcons,
    .pluginSettings = kPluginSettings,
    .serviceHost = build::kServiceHost,
};

}  // namespace

const HostConfig& hostConfig() { return kHostConfig; }

}  // namespace palumeno
