// The scripts every page gets: the values the host fills in are in them, and no placeholder is left.
#include "bridge/page_scripts.hpp"

#include <gtest/gtest.h>

#include "bridge/host_events.hpp"

namespace palumeno::bridge {
namespace {

TEST(PageScripts, TheHostFillsInEveryPlaceholder) {
  auto scripts = pageScripts({"key-1", "main", "main", "http://app.localhost", {"/* a plugin's own */"}});
  std::string all;
  for (const auto& script : scripts) all += script;
  for (const char* placeholder : {"__INVOKE_KEY__", "__APP_ORIGIN__", "__WINDOW_LABEL__", "__WEBVIEW_LABEL__",
                                  "__PATH_SEPARATOR__", "__PATH_DELIMITER__", "__HOST_EVENTS__", "__MAX_POSTED__"})
    EXPECT_EQ(all.find(placeholder), std::string::npos) << placeholder;
  // The page's event constants are the host's own list of its events.
  for (const auto& [constant, name] : host_event::kConstants)
    EXPECT_NE(all.find("\"" + std::string(constant) + "\":\"" + name + "\""), std::string::npos) << constant;
}

}  // namespace
}  // namespace palumeno::bridge
