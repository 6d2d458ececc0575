#include "services/updater/endpoint.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

TEST(Endpoint, VersionEncoding) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"1.0.0", "1.0.0"},
      {"1.0.0+abc", "1.0.0%2Babc"},
      {"1.0.0-rc.1", "1.0.0-rc.1"},
      {"1\x7F\x01", "1%7F%01"},
      {"\xC3\xA9", "%C3%A9"},
      {"a b/?#%", "a b/?#%"},
      {"", ""},
  };
  for (const auto& [version, encoded] : kCases) EXPECT_EQ(encodedVersion(version), encoded) << version;
}

TEST(Endpoint, PlaceholdersInPathAndQuery) {
  const EndpointValues kValues{"1.0.0+abc", "linux", "x86_64", "deb"};
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"https://cloud.palumeno.com/desktop/updates/{{target}}/{{arch}}/{{current_version}}",
       "https://cloud.palumeno.com/desktop/updates/linux/x86_64/1.0.0%2Babc"},
      {"https://u.example/check?v={{current_version}}&t={{target}}&a={{arch}}&b={{bundle_type}}",
       "https://u.example/check?v=1.0.0%2Babc&t=linux&a=x86_64&b=deb"},
      {"https://u.example/{{bundle_type}}/{{target}}-{{target}}?x={{arch}}{{arch}}",
       "https://u.example/deb/linux-linux?x=x86_64x86_64"},
      {"https://u.example/{{other}}/{{ target }}", "https://u.example/%7B%7Bother%7D%7D/%7B%7B%20target%20%7D%7D"},
      {"https://u.example/static.json", "https://u.example/static.json"},
  };
  for (const auto& [endpoint, expected] : kCases) {
    const auto url = parseUrl(endpoint);
    ASSERT_TRUE(url) << endpoint;
    const auto expanded = expandEndpoint(*url, kValues);
    ASSERT_TRUE(expanded.ok()) << endpoint << ": " << expanded.error();
    EXPECT_EQ(expanded->href(), expected) << endpoint;
  }
}

TEST(Endpoint, PathAndQueryPlaceholdersGiveTheSameVersionText) {
  const EndpointValues kValues{"2.0.0-beta+\xC3\xA9", "win7", "x86_64", "nsis"};
  const auto inPath = expandEndpoint(*parseUrl("https://u.example/{{current_version}}"), kValues);
  const auto inQuery = expandEndpoint(*parseUrl("https://u.example/?{{current_version}}"), kValues);
  ASSERT_TRUE(inPath.ok() && inQuery.ok());
  EXPECT_EQ(inPath->path, "/2.0.0-beta%2B%C3%A9");
  EXPECT_EQ(inQuery->query, "2.0.0-beta%2B%C3%A9");
}

TEST(Endpoint, ResultThatIsNoUrlFails) {
  // A page's target placed into the user-info can leave the URL without a host.
  const auto endpoint = parseUrl("https://{{target}}@u.example/");
  ASSERT_TRUE(endpoint);
  const auto expanded = expandEndpoint(*endpoint, {"1.0.0", ":1/", "x86_64", "deb"});
  ASSERT_FALSE(expanded.ok());
  EXPECT_EQ(expanded.error(), "invalid URL");
}

}  // namespace
}  // namespace palumeno
