#include "assets/app_scheme.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace palumeno {
namespace {

using namespace std::string_literals;

// Every method, with headers and a body, that a request may arrive with; all must be answered alike.
std::vector<HttpRequest> requestsFor(const std::string& url) {
  std::vector<HttpRequest> requests;
  for (const char* method : {"GET", "POST", "OPTIONS", "PUT", "DELETE", "HEAD"}) {
    requests.push_back({method, url, {{"Origin", "https://elsewhere.example"}, {"Accept", "*/*"}}, "body"});
  }
  requests.push_back({"GET", url, {}, ""});
  return requests;
}

void expectResponse(const HttpResponse& response, int status, std::string_view contentType, const std::string& body,
                    const std::string& url) {
  SCOPED_TRACE(url);
  EXPECT_EQ(response.status, status);
  // A document of the program's own carries the policy that denies the engine's sheets to every frame in it.
  const bool document = contentType == "text/html";
  EXPECT_EQ(response.headers.size(), document ? 3u : 2u);
  EXPECT_EQ(findHeader(response.headers, "Access-Control-Allow-Origin"), kAppOrigin);
  EXPECT_EQ(findHeader(response.headers, "Content-Type"), contentType);
  if (document) {
    std::string policy(findHeader(response.headers, "Permissions-Policy").value_or(""));
    EXPECT_NE(policy.find("picture-in-picture=()"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("camera"), std::string::npos) << "a delegated feature is denied: " << policy;
  }
  EXPECT_TRUE(response.body == body) << response.body.size() << " bytes, expected " << body.size();
}

struct Served {
  std::string url;
  std::string_view key;  // whose content is the body
  std::string_view contentType;
};

TEST(AppScheme, EveryPathIsAnsweredWithAnAssetOrTheShellPage) {
  const Served kCases[] = {
      {"app://localhost", "/index.html", "text/html"},
      {"app://localhost/", "/index.html", "text/html"},
      {"app://localhost/index.html", "/index.html", "text/html"},
      {"app://localhost/./index.html", "/index.html", "text/html"},
      {"app://localhost/splash", "/splash.html", "text/html"},
      {"app://localhost/splash.html", "/splash.html", "text/html"},
      {"app://localhost/splash.html/", "/splash.html", "text/html"},
      {"app://localhost/splash.html%2F", "/splash.html", "text/html"},
      {"app://localhost/brand-logo.png?v=2#top", "/brand-logo.png", "image/png"},
      {"app://localhost/icon.png#top?v=2", "/icon.png", "image/png"},
      {"app://localhost/%62rand-logo.png", "/brand-logo.png", "image/png"},
      {"app://localhost//icon.png", "/icon.png", "image/png"},
      {"app://localhost/a//..%2F/icon.png", "/index.html", "text/html"},
      {"app://localhost/a/../splash.html", "/index.html", "text/html"},
      {"app://localhost/a\\..\\splash.html", "/index.html", "text/html"},
      {"app://localhost/a%5C..%5Cindex.html", "/index.html", "text/html"},
      {"app://localhost/%2e%2e/splash.html", "/index.html", "text/html"},
      {"app://localhost/C:/splash.html", "/index.html", "text/html"},
      {"app://localhost/C:%5Csplash.html", "/index.html", "text/html"},
      {"app://localhost/Icon.png", "/index.html", "text/html"},
      {"app://localhost/SPLASH", "/index.html", "text/html"},
      {"app://localhost/missing.css", "/index.html", "text/html"},
      {"app://localhost/%FF.png", "/index.html", "text/html"},
      {"http://app.localhost/icon.png", "/index.html", "text/html"},
      {"ipc://localhost/icon.png", "/index.html", "text/html"},
  };
  for (const auto& [url, key, type] : kCases) {
    const std::string body = builtInAssets().read(key).value();
    for (const HttpRequest& request : requestsFor(url)) {
      expectResponse(handleAppRequest(builtInAssets(), request), 200, type, body, request.method + " " + url);
    }
  }
}

TEST(AppScheme, DamagedShellPageFailsForEveryPathThatNamesNoAsset) {
  std::vector<StoredAsset> entries(builtInAssets().entries().begin(), builtInAssets().entries().end());
  auto index = std::ranges::find(entries, "/index.html", &StoredAsset::key);
  ASSERT_NE(index, entries.end());
  index->brotli = index->brotli.first(index->brotli.size() / 2);
  const AssetTable damaged(entries);

  const std::pair<std::string, std::string> kFailures[] = {
      {"app://localhost/", "asset not found: index.html"},
      {"app://localhost/index.html", "asset not found: index.html"},
      {"app://localhost/missing.css?x", "asset not found: missing.css"},
      {"app://localhost/a\\..\\index.html", "asset not found: a\\..\\index.html"},
      {"app://localhost/%FF%2F", "asset not found: \xEF\xBF\xBD/"},
  };
  for (const auto& [url, text] : kFailures) {
    for (const HttpRequest& request : requestsFor(url)) {
      expectResponse(handleAppRequest(damaged, request), 500, "text/plain", text, request.method + " " + url);
    }
  }
  expectResponse(handleAppRequest(damaged, {"GET", "app://localhost/splash", {}, ""}), 200, "text/html",
                 builtInAssets().read("/splash.html").value(), "splash beside a damaged shell page");
}

// A Brotli stream that stores the bytes in one uncompressed meta-block (1 to 65536 bytes), so
// that a test can put any content in a table: window bits "0", then the header ISLAST=0,
// MNIBBLES=4, MLEN-1 in 16 bits, ISUNCOMPRESSED=1, padded to a byte; last an empty final meta-block.
std::vector<std::uint8_t> storedBrotli(std::string_view bytes) {
  const std::uint32_t header = static_cast<std::uint32_t>(bytes.size() - 1) << 4 | 1u << 20;
  std::vector<std::uint8_t> stream = {static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8),
                                      static_cast<std::uint8_t>(header >> 16)};
  stream.insert(stream.end(), bytes.begin(), bytes.end());
  stream.push_back(0x03);  // ISLAST=1, ISLASTEMPTY=1
  return stream;
}

TEST(AppScheme, TypeFollowsTheRequestedPathAndOnlyPagesAreReadAsText) {
  const std::string kInvalidUtf8 =
      "a\xFF"
      "b\xC3";
  const std::pair<std::string_view, std::string> kContents[] = {
      {"/index.html", "plain words"},
      {"/docs.txt/index.html", "plain words"},
      {"/broken.html", kInvalidUtf8},
      {"/broken.bin", kInvalidUtf8},
  };
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<StoredAsset> entries;
  for (const auto& [key, content] : kContents) streams.push_back(storedBrotli(content));
  for (std::size_t i = 0; i < std::size(kContents); ++i) entries.push_back({kContents[i].first, streams[i]});
  const AssetTable table(entries);

  const struct {
    std::string url;
    std::string_view contentType;
    std::string body;
  } kCases[] = {
      {"app://localhost/missing.css", "text/css", "plain words"},
      {"app://localhost/", "text/html", "plain words"},
      {"app://localhost/docs.txt", "text/plain", "plain words"},
      {"app://localhost/docs", "text/html", "plain words"},
      {"app://localhost/broken", "text/html",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"},
      {"app://localhost/broken.bin", "application/octet-stream", kInvalidUtf8},
  };
  for (const auto& [url, type, body] : kCases) {
    expectResponse(handleAppRequest(table, {"GET", url, {}, ""}), 200, type, body, url);
  }
}

}  // namespace
}  // namespace palumeno
