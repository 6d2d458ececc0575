#include "bridge/permissions.hpp"

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_permissions.hpp"
#include "bridge/channels.hpp"

namespace palumeno::bridge {
namespace {

// The grant written out independently of the table, one line per plugin as the product's documents list it.
struct PluginGrant {
  std::string plugin;
  std::size_t count;
  std::string commands;  // separated by spaces
};

const PluginGrant kExpectedGrants[] = {
    {"app", 8,
     "bridge_version bundle_type identifier name register_listener remove_listener "
     "supports_multiple_windows version"},
    {"dialog", 3, "message open save"},
    {"event", 4, "emit emit_to listen unlisten"},
    {"frame", 2, "keep_waiting reload_busy"},
    {"image", 5, "from_bytes from_path new rgba size"},
    {"menu", 22,
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"path", 8, "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", 2, "exit restart"},
    {"resources", 1, "close"},
    {"shell", 1, "open"},
    {"tray", 12,
     "get_by_id new remove_by_id set_icon set_icon_as_template set_icon_with_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", 4, "check download download_and_install install"},
    {"webview", 4, "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window", 35,
     "activity_name available_monitors close current_monitor cursor_position get_all_windows hide "
     "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated "
     "is_enabled is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
     "is_resizable is_visible maximize minimize monitor_from_point outer_position outer_size "
     "primary_monitor scale_factor scene_identifier set_focus set_title show theme title"},
};

std::vector<std::string> expectedCommands(const PluginGrant& grant) {
  std::vector<std::string> names;
  std::istringstream words(grant.commands);
  for (std::string word; words >> word;) names.push_back("plugin:" + grant.plugin + "|" + word);
  return names;
}

std::string pluginOf(std::string_view command) {
  const std::string_view rest = command.substr(std::string_view("plugin:").size());
  return std::string(rest.substr(0, rest.find('|')));
}

CallOrigin originAt(bool local, std::string scheme, std::string host, std::string path) {
  CallOrigin origin{.local = local, .url = {}};
  origin.url.scheme = std::move(scheme);
  origin.url.host = std::move(host);
  origin.url.path = std::move(path);
  return origin;
}

const CallOrigin kLocal = originAt(true, "http", "app.localhost", "/");
const CallOrigin kHostedApp = originAt(false, "https", "cloud.palumeno.com", "/app");

bool allowed(std::string_view command, std::string_view window, const CallOrigin& origin = kLocal) {
  return resolve(permissionTable(), command, window, window, origin).has_value();
}

TEST(PermissionTable, HoldsExactlyTheGrantedCommandsPerPlugin) {
  std::set<std::string> expected;
  for (const PluginGrant& grant : kExpectedGrants) {
    const auto names = expectedCommands(grant);
    EXPECT_EQ(names.size(), grant.count) << grant.plugin;
    expected.insert(names.begin(), names.end());
  }
  ASSERT_EQ(expected.size(), 111u);

  std::set<std::string> actual;
  std::map<std::string, std::size_t> perPlugin;
  for (const CommandEntries& command : permissionTable().allowed) {
    EXPECT_TRUE(actual.emplace(command.command).second) << "listed twice: " << command.command;
    ++perPlugin[pluginOf(command.command)];
  }
  EXPECT_EQ(permissionTable().allowed.size(), 111u);
  EXPECT_EQ(actual, expected);
  for (const PluginGrant& grant : kExpectedGrants) EXPECT_EQ(perPlugin[grant.plugin], grant.count) << grant.plugin;
  EXPECT_EQ(perPlugin.size(), std::size(kExpectedGrants));
}

TEST(PermissionTable, EveryCommandHasOneLocalEntryForMainAndSplash) {
  for (const CommandEntries& command : permissionTable().allowed) {
    SCOPED_TRACE(command.command);
    ASSERT_EQ(command.entries.size(), 1u);
    const PermissionEntry& entry = command.entries.front();
    EXPECT_TRUE(entry.context.local);
    EXPECT_EQ(std::vector(entry.windows.begin(), entry.windows.end()),
              (std::vector<std::string_view>{"main", "splash"}));
    EXPECT_TRUE(entry.webviews.empty());
    EXPECT_FALSE(entry.scope.has_value());
  }
  EXPECT_TRUE(permissionTable().denied.empty());
  EXPECT_TRUE(permissionTable().commandScopes.empty());
  EXPECT_TRUE(permissionTable().globalScopes.empty());
  EXPECT_FALSE(permissionTable().appManifestExists);
}

TEST(Permissions, AppPagesMayCallEveryGrantedCommandFromMainAndSplash) {
  for (const PluginGrant& grant : kExpectedGrants) {
    for (const std::string& command : expectedCommands(grant)) {
      EXPECT_TRUE(allowed(command, "main")) << command;
      EXPECT_TRUE(allowed(command, "splash")) << command;
      const auto entries = resolve(permissionTable(), command, "main", "main", kLocal);
      ASSERT_TRUE(entries) << command;
      EXPECT_EQ(entries->size(), 1u) << command;
    }
  }
}

TEST(Permissions, HostedApplicationIsRefusedEveryCommand) {
  const CallOrigin kRemotes[] = {
      kHostedApp, originAt(false, "http", "app.localhost", "/"),  // only the flag counts, not where the URL points
  };
  for (const CallOrigin& origin : kRemotes) {
    for (const CommandEntries& command : permissionTable().allowed) {
      EXPECT_FALSE(allowed(command.command, "main", origin)) << command.command;
      EXPECT_FALSE(allowed(command.command, "splash", origin)) << command.command;
    }
  }
}

TEST(Permissions, UnlistedCommandsAreRefusedToTheAppPages) {
  const std::string_view kUnlisted[] = {
      "plugin:shell|execute",
      "plugin:shell|spawn",
      "plugin:shell|kill",
      "plugin:shell|stdin_write",
      "plugin:dialog|confirm",
      "plugin:dialog|ask",
      "plugin:window|set_size",
      "plugin:window|start_dragging",
      "plugin:webview|create_webview_window",
      "plugin:app|app_show",
      "plugin:Shell|open",
      "plugin:shell|Open",
      "plugin:shell|open ",
      "plugin:shell|",
      "plugin:shell",
      "shell|open",
      "open",
      "close_splash",
      kChannelFetchCommand,
      "",
  };
  for (std::string_view command : kUnlisted) {
    EXPECT_FALSE(allowed(command, "main")) << command;
    EXPECT_FALSE(allowed(command, "splash")) << command;
  }
}

TEST(Permissions, WindowLabelsOtherThanMainAndSplashAreRefused) {
  struct Case {
    std::string_view window;
    std::string_view webview;
    bool allowed;
  };
  // "MAIN" under a web view "main": there is no web view pattern, so the web view's label cannot rescue it.
  const Case kCases[] = {
      {"main", "main", true},
      {"splash", "splash", true},
      {"main", "other", true},
      {"Main", "Main", false},
      {"MAIN", "main", false},
      {"other", "main", false},
      {"Splash", "splash", false},
      {"main ", "main", false},
      {"mainx", "mainx", false},
      {"splash2", "splash2", false},
      {"", "", false},
  };
  for (const std::string_view command : {"plugin:shell|open", "plugin:window|set_title", "plugin:process|restart"}) {
    for (const auto& [window, webview, expected] : kCases) {
      EXPECT_EQ(resolve(permissionTable(), command, window, webview, kLocal).has_value(), expected)
          << command << " window " << window << " web view " << webview;
    }
  }
}

TEST(Permissions, MustCheckEveryPluginCommandAndEveryRemoteCall) {
  struct Case {
    std::string_view command;
    bool remote;
    bool appManifestExists;
    bool check;
  };
  const Case kCases[] = {
      {kChannelFetchCommand, false, false, false},
      {kChannelFetchCommand, true, false, false},
      {kChannelFetchCommand, true, true, false},
      {"close_splash", false, false, false},
      {"close_splash", true, false, true},
      {"close_splash", false, true, true},
      {"", false, false, false},
      {"plugin:shell|open", false, false, true},
      {"plugin:shell|open", true, false, true},
      {"plugin:shell|execute", false, false, true},
      {"plugin:__BRIDGE_CHANNEL__|other", false, false, true},
      {"plugin:", false, false, true},
      {"Plugin:shell|open", false, false, false},  // not the plugin prefix: an application command
  };
  for (const auto& [command, remote, manifest, check] : kCases) {
    EXPECT_EQ(mustCheck(command, remote, manifest), check)
        << command << " remote " << remote << " manifest " << manifest;
  }
}

TEST(Permissions, CloseSplashIsLetThroughLocallyAndRefusedRemotely) {
  const bool manifest = permissionTable().appManifestExists;
  EXPECT_FALSE(mustCheck("close_splash", false, manifest));
  ASSERT_TRUE(mustCheck("close_splash", true, manifest));
  EXPECT_FALSE(resolve(permissionTable(), "close_splash", "splash", "splash", kHostedApp));
}

TEST(Permissions, RefusalTextNamesTheFullCommand) {
  EXPECT_EQ(refusalText("plugin:shell|open"), "Command plugin:shell|open not allowed by ACL");
  EXPECT_EQ(refusalText("close_splash"), "Command close_splash not allowed by ACL");
}

// The general rules, on a small table. Each entry carries a distinct scope key so that a result can be
// told by the keys of the entries it holds.
constexpr std::string_view kMain[] = {"main"};
constexpr std::string_view kAnyWindow[] = {"*"};
constexpr std::string_view kSplash[] = {"splash"};
constexpr std::string_view kMainFamily[] = {"main-*", "aux-[0-9]"};
constexpr std::string_view kPanes[] = {"pane-*"};

constexpr PermissionEntry kRemoteEntries[] = {
    {.context = ExecutionContext::remote("https://cloud.example.com/*"), .windows = kMain, .webviews = {}, .scope = 1},
};
constexpr PermissionEntry kMixedEntries[] = {
    {.context = ExecutionContext::localPages(), .windows = kMain, .webviews = {}, .scope = 2},
    {.context = ExecutionContext::localPages(), .windows = kSplash, .webviews = {}, .scope = 3},
    {.context = ExecutionContext::remote("https://*.example.com/*"), .windows = kAnyWindow, .webviews = {}, .scope = 4},
    {.context = ExecutionContext::localPages(), .windows = kAnyWindow, .webviews = {}, .scope = 5},
};
constexpr PermissionEntry kWebviewEntries[] = {
    {.context = ExecutionContext::localPages(), .windows = kMain, .webviews = kPanes, .scope = 6},
};
constexpr PermissionEntry kFamilyEntries[] = {
    {.context = ExecutionContext::localPages(), .windows = kMainFamily, .webviews = {}, .scope = 7},
};
constexpr PermissionEntry kLocalMainEntries[] = {
    {.context = ExecutionContext::localPages(), .windows = kMain, .webviews = {}, .scope = 8},
};
constexpr PermissionEntry kDenyUnrelated[] = {
    {.context = ExecutionContext::remote("https://nowhere.test/"), .windows = {}, .webviews = {}, .scope = 9},
};

constexpr CommandEntries kAllowed[] = {
    {"remote", kRemoteEntries},
    {"mixed", kMixedEntries},
    {"panes", kWebviewEntries},
    {"family", kFamilyEntries},
    {"plugin:demo|denied", kLocalMainEntries},
    {"plugin:demo|kept", kLocalMainEntries},
};
constexpr CommandEntries kDenied[] = {
    {"plugin:demo|denied", kDenyUnrelated},
};

const PermissionTable kSmallTable{.allowed = kAllowed, .denied = kDenied, .commandScopes = {}, .globalScopes = {}};

CallOrigin remoteAt(std::string host, std::string path) {
  return originAt(false, "https", std::move(host), std::move(path));
}

TEST(Permissions, ResolvesOriginsWindowsWebViewsAndDenials) {
  using Keys = std::optional<std::vector<std::uint64_t>>;
  struct Case {
    std::string_view command;
    std::string_view window;
    std::string_view webview;
    CallOrigin origin;
    Keys keys;
  };
  const Case kCases[] = {
      // a remote entry applies to a remote caller whose URL its pattern matches, and to nobody else
      {"remote", "main", "main", remoteAt("cloud.example.com", "/app"), Keys{{1}}},
      {"remote", "main", "main", remoteAt("cloud.example.com", "/"), Keys{{1}}},
      {"remote", "main", "main", remoteAt("cloud.example.com.evil.test", "/app"), std::nullopt},
      {"remote", "main", "main", remoteAt("other.example.com", "/app"), std::nullopt},
      {"remote", "other", "other", remoteAt("cloud.example.com", "/app"), std::nullopt},
      {"remote", "main", "main", kLocal, std::nullopt},
      // only the entries that match are returned, in table order
      {"mixed", "main", "main", kLocal, Keys{{2, 5}}},
      {"mixed", "splash", "splash", kLocal, Keys{{3, 5}}},
      {"mixed", "other", "other", kLocal, Keys{{5}}},
      {"mixed", "main", "main", remoteAt("shop.example.com", "/"), Keys{{4}}},
      {"mixed", "main", "main", remoteAt("example.com", "/"), std::nullopt},
      // a web view pattern admits a caller that no window pattern does
      {"panes", "other", "pane-1", kLocal, Keys{{6}}},
      {"panes", "other", "pane-", kLocal, Keys{{6}}},
      {"panes", "other", "pane", kLocal, std::nullopt},
      {"panes", "main", "anything", kLocal, Keys{{6}}},
      {"panes", "other", "pane-1", kHostedApp, std::nullopt},
      // window patterns are globs over the whole label
      {"family", "main-2", "x", kLocal, Keys{{7}}},
      {"family", "main-", "x", kLocal, Keys{{7}}},
      {"family", "main", "x", kLocal, std::nullopt},
      {"family", "Main-2", "x", kLocal, std::nullopt},
      {"family", "aux-7", "x", kLocal, Keys{{7}}},
      {"family", "aux-77", "x", kLocal, std::nullopt},
      // any denied entry refuses the command, whatever it names
      {"plugin:demo|denied", "main", "main", kLocal, std::nullopt},
      {"plugin:demo|kept", "main", "main", kLocal, Keys{{8}}},
      {"plugin:demo|missing", "main", "main", kLocal, std::nullopt},
  };
  for (const auto& [command, window, webview, origin, keys] : kCases) {
    const auto entries = resolve(kSmallTable, command, window, webview, origin);
    Keys actual;
    if (entries) {
      actual.emplace();
      for (const PermissionEntry& entry : *entries) actual->push_back(entry.scope.value_or(0));
    }
    EXPECT_EQ(actual, keys) << command << " window " << window << " web view " << webview << " local " << origin.local;
  }
}

}  // namespace
}  // namespace palumeno::bridge
