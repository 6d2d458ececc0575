#include "bridge/origin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace palumeno::bridge {
namespace {

const std::vector<std::string> kPrivateSchemes = {"app", "ipc"};

Url url(std::string_view text) {
  std::optional<Url> parsed = parseUrl(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Url{});
}

struct OriginCase {
  std::string_view url;
  bool local;
};

void expectOrigins(std::string_view appUrl, std::span<const OriginCase> cases) {
  for (const auto& [caller, local] : cases) {
    SCOPED_TRACE(std::string(caller) + " with the app at " + std::string(appUrl));
    const CallOrigin origin = classifyOrigin(url(caller), url(appUrl), kPrivateSchemes);
    EXPECT_EQ(origin.local, local);
    EXPECT_EQ(origin.url.href(), url(caller).href());
  }
}

TEST(CallOrigin, TheAppOriginAndPrivateSchemeHostsAreLocal) {
  const OriginCase kCases[] = {
      {"http://app.localhost", true},
      {"http://app.localhost/", true},
      {"http://app.localhost/splash.html?v=2#top", true},
      {"http://APP.LocalHost/index.html", true},
      {"https://app.localhost/", true},
      {"http://app.localhost:8080/", true},
      {"http://user:secret@app.localhost/", true},
      {"http://ipc.localhost/", true},
      {"https://ipc.localhost/plugin%3Aapp%7Cversion", true},
      // Not registered, or not what a page of this host is shown at.
      {"http://asset.localhost/", false},
      {"http://localhost/", false},
      {"http://localhost:1420/", false},
      {"http://127.0.0.1/", false},
      {"http://app.localhost.evil.com/", false},
      {"http://evilapp.localhost/", false},
      {"http://app.localhost./", false},
      {"http://app-localhost/", false},
      {"http://evil.com/app.localhost/", false},
      {"http://evil.com/?http://app.localhost/", false},
      {"https://cloud.palumeno.com/", false},
      {"https://cloud.palumeno.com/pos/index.html", false},
      {"ws://app.localhost/", false},
      {"app://localhost/", false},
      {"ipc://localhost/", false},
      {"file:///index.html", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
  };
  expectOrigins("http://app.localhost/", kCases);
}

TEST(CallOrigin, UnderAnAppUrlThatIsNoWebOriginMeansInsideItsPath) {
  const OriginCase kCases[] = {
      {"file:///opt/pos/app/", true},
      {"file:///opt/pos/app/index.html", true},
      {"file:///opt/pos/app/a/b.html?x#y", true},
      {"file:///opt/pos/apple/", false},
      {"file:///opt/pos/", false},
      {"file:///etc/passwd", false},
      {"file://server/opt/pos/app/", false},
      {"http://localhost/opt/pos/app/", false},
      // The private scheme hosts stay local whatever the app URL is.
      {"http://app.localhost/", true},
      {"https://ipc.localhost/", true},
  };
  expectOrigins("file:///opt/pos/app/", kCases);

  const OriginCase kWithoutSlash[] = {
      {"file:///opt/pos/app", true},
      {"file:///opt/pos/app/index.html", true},
      {"file:///opt/pos/apple", false},
      {"file:///opt/pos/app.html", false},
  };
  expectOrigins("file:///opt/pos/app", kWithoutSlash);

  const OriginCase kWithPort[] = {
      {"ftp://files.example:2121/app/", true},   {"ftp://files.example:2121/app/x", true},
      {"ftp://files.example/app/x", false},      {"ftp://files.example:2122/app/x", false},
      {"ftp://other.example:2121/app/x", false},
  };
  expectOrigins("ftp://files.example:2121/app/", kWithPort);
}

TEST(CallOrigin, AnAppServedOverHttpMakesItsWholeHostLocal) {
  const OriginCase kCases[] = {
      {"http://localhost:1420/", true},  {"http://localhost:1420/deep/page.html", true},
      {"http://localhost:9000/", true},  {"https://localhost/", true},
      {"http://127.0.0.1:1420/", false}, {"http://localhost.evil.com:1420/", false},
      {"ws://localhost:1420/", false},
  };
  expectOrigins("http://localhost:1420/", kCases);
}

}  // namespace
}  // namespace palumeno::bridge
