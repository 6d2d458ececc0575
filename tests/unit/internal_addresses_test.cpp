// The engine's own addresses, which no document of the till is taken to, told from every other by their scheme.
#include "platform/engine/internal_addresses.hpp"

#include <gtest/gtest.h>

#include <string>

namespace palumeno::platform::engine {
namespace {

TEST(InternalAddresses, TheEnginesOwnPagesAreToldByTheirSchemeInAnyCase) {
  const struct {
    std::string url;
    bool internal;
  } cases[] = {
      {"about:version", true},
      {"about:blank", true},
      {"ABOUT:settings", true},
      {"chrome://settings", true},
      {"Chrome://flags/#enable-thing", true},
      {"edge://settings/passwords", true},
      {"devtools://devtools/bundled/inspector.html", true},
      {"chrome-extension://abcdefghijklmnop/page.html", true},
      {"extension://abcdefghijklmnop/", true},
      {"view-source:https://pos.example/till", true},
      {"intent://scan/#Intent;scheme=zxing;end", true},
      {"chrome-untrusted://print/", true},
      {"EDGE-UNTRUSTED://x/", true},
      // As the engine reads an address: leading blanks and controls go, tabs and line breaks inside it too.
      {"  about:version", true},
      {std::string("\x01\x1f chrome://settings"), true},
      {"chr\tome://settings", true},
      {"view-\nsource:http://x/", true},
      // The till's own addresses and the service's.
      {"http://app.localhost/", false},
      {"https://service/", false},
      {"https://pos.example/about:blank", false},
      {"data:text/html,<p>placeholder</p>", false},
      {"blob:https://pos.example/0b6d", false},
      // Schemes that only look alike are someone else's.
      {"chromex://settings", false},
      {"xchrome://settings", false},
      {"edge-untrusted2://x", false},
      {"view_source:http://x/", false},  // not a scheme at all
      // No scheme: a relative reference or nothing.
      {"about", false},
      {"/chrome://settings", false},
      {":about", false},
      {"", false},
      {std::string("chrome\0://x", 11), false},
      {"1chrome://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(internalAddress(c.url), c.internal) << '"' << c.url << '"';
}

}  // namespace
}  // namespace palumeno::platform::engine
