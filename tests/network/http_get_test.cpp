// The update service's HTTP client against a real HTTPS server on loopback, with a CA only the tests trust.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/updater/http_get.hpp"
#include "update_server.hpp"

namespace palumeno::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using updater::HttpClientSettings;

struct Fetched {
  Result<updater::HttpOutcome> outcome;
  std::string body;
  int chunks = 0;
};

class HttpGet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new UpdateServer(); }
  static void TearDownTestSuite() { delete server_; }

  HttpClientSettings trusting() const {
    HttpClientSettings settings;
    settings.userAgent = "palumeno-updater/1.0.0";
    settings.extraCaFile = server_->caFile();
    return settings;
  }
  Fetched get(const std::string& url, const HttpClientSettings& settings, const HttpHeaders& headers = {}) {
    Fetched fetched{Error{""}, {}, 0};
    fetched.outcome = updater::httpGet(url, headers, settings, [&](const updater::HttpAnswer&, std::string_view chunk) {
      fetched.body.append(chunk);
      ++fetched.chunks;
      return true;
    });
    return fetched;
  }
  json headersSeen(const HttpClientSettings& settings, const HttpHeaders& headers = {},
                   const std::string& userInfo = {}) {
    std::string url = "https://" + userInfo + "127.0.0.1:" + std::to_string(server_->port()) + "/headers";
    auto fetched = get(url, settings, headers);
    EXPECT_TRUE(fetched.outcome) << fetched.outcome.error();
    return json::parse(fetched.body, nullptr, false);
  }

  static UpdateServer* server_;
};
UpdateServer* HttpGet::server_ = nullptr;

TEST_F(HttpGet, AnswersOfEveryStatusComeBackWithTheirBody) {
  struct Case {
    std::string path;
    long status;
    std::string body;
  };
  const Case cases[] = {
      {"/body/200?h=7b2261223a317d", 200, R"({"a":1})"},
      {"/status/204", 204, ""},
      {"/status/404", 404, ""},
      {"/body/500?h=626f6f6d", 500, "boom"},
      {"/hop/3", 200, R"("ok")"},
      {"/nolength", 200, std::string(5000, 'y')},
  };
  for (const auto& c : cases) {
    auto fetched = get(server_->url(c.path), trusting());
    ASSERT_TRUE(fetched.outcome) << c.path << ": " << fetched.outcome.error();
    EXPECT_EQ(fetched.outcome->answer.status, c.status) << c.path;
    EXPECT_EQ(fetched.body, c.body) << c.path;
  }
}

TEST_F(HttpGet, TheLastAnswersHeadersAreKept) {
  auto fetched = get(server_->url("/nolength"), trusting());
  ASSERT_TRUE(fetched.outcome) << fetched.outcome.error();
  EXPECT_FALSE(findHeader(fetched.outcome->answer.headers, "Content-Length"));
  EXPECT_EQ(findHeader(fetched.outcome->answer.headers, "content-type"), "application/octet-stream");
  auto hopped = get(server_->url("/hop/2"), trusting());
  ASSERT_TRUE(hopped.outcome) << hopped.outcome.error();
  EXPECT_FALSE(findHeader(hopped.outcome->answer.headers, "Location")) << "a redirect's headers are not the answer's";
  EXPECT_EQ(hopped.outcome->answer.url, server_->url("/hop/0"));
}

TEST_F(HttpGet, FailuresNameTheRequestUrl) {
  HttpClientSettings untrusting = trusting();
  untrusting.extraCaFile.clear();
  HttpClientSettings hurried = trusting();
  hurried.timeout = 300ms;
  const std::string refused = "https://127.0.0.1:9/x";
  struct Case {
    std::string url;
    HttpClientSettings settings;
    std::string error;
  };
  const Case cases[] = {
      {refused, trusting(), "error sending request for url (" + refused + ")"},
      {server_->url("/loop"), trusting(), "error following redirect for url (" + server_->url("/loop") + ")"},
      // A certificate from an authority the system does not know.
      {server_->url("/status/200"), untrusting, "error sending request for url (" + server_->url("/status/200") + ")"},
      // Headers without end are no answer.
      {server_->url("/bighead"), trusting(), "error sending request for url (" + server_->url("/bighead") + ")"},
      // Only the web's own protocols are spoken.
      {"file:///etc/passwd", trusting(), "error sending request for url (file:///etc/passwd)"},
  };
  for (const auto& c : cases) {
    auto fetched = get(c.url, c.settings);
    ASSERT_FALSE(fetched.outcome) << c.url;
    EXPECT_EQ(fetched.outcome.error(), c.error);
    EXPECT_EQ(fetched.outcome.errorKind(), ErrorKind::Network) << c.url;
  }
  // The answer began, then the time ran out: the answer comes back, marked as broken off.
  auto slow = get(server_->url("/slow"), hurried);
  ASSERT_TRUE(slow.outcome) << slow.outcome.error();
  EXPECT_EQ(slow.outcome->answer.status, 200);
  EXPECT_EQ(slow.outcome->bodyError, "error reading a response body from url (" + server_->url("/slow") + ")");
  EXPECT_LT(slow.body.size(), 100u);
}

TEST_F(HttpGet, ARedirectFromHttpsToPlainHttpIsRefused) {
  const std::string port = std::to_string(server_->proxyPort());
  // The plain address answers by itself (the proxy refuses a plain GET): only the downgrade is refused.
  auto direct = get("http://127.0.0.1:" + port + "/plain", trusting());
  ASSERT_TRUE(direct.outcome) << direct.outcome.error();
  EXPECT_EQ(direct.outcome->answer.status, 405);
  const std::string url = server_->url("/downgrade/" + port);
  auto redirected = get(url, trusting());
  ASSERT_FALSE(redirected.outcome) << "followed to " << redirected.outcome->answer.url;
  EXPECT_EQ(redirected.outcome.error(), "error following redirect for url (" + url + ")");
  EXPECT_EQ(redirected.outcome.errorKind(), ErrorKind::Network);
  EXPECT_EQ(redirected.chunks, 0);
}

TEST_F(HttpGet, TheDangerousSettingsLiftTheirCheckOnly) {
  HttpClientSettings any = trusting();
  any.extraCaFile.clear();
  any.acceptInvalidCerts = true;
  EXPECT_TRUE(get(server_->url("/status/200"), any).outcome) << "any certificate is taken";

  // Through the proxy a name the certificate does not carry reaches the server.
  HttpClientSettings proxied = trusting();
  proxied.proxy = "http://127.0.0.1:" + std::to_string(server_->proxyPort());
  const std::string otherName = "https://other.test:" + std::to_string(server_->port()) + "/status/200";
  EXPECT_FALSE(get(otherName, proxied).outcome) << "a certificate for another host name is refused";
  proxied.acceptInvalidHostnames = true;
  auto fetched = get(otherName, proxied);
  EXPECT_TRUE(fetched.outcome) << fetched.outcome.error();
}

TEST_F(HttpGet, TheProxyArgumentCarriesEveryRequest) {
  HttpClientSettings proxied = trusting();
  proxied.proxy = "http://127.0.0.1:" + std::to_string(server_->proxyPort());
  const std::string name = "https://updates.test:" + std::to_string(server_->port()) + "/status/204";
  auto fetched = get(name, proxied);
  ASSERT_TRUE(fetched.outcome) << fetched.outcome.error();
  EXPECT_EQ(fetched.outcome->answer.status, 204);
  auto log = get(server_->url("/__proxied"), trusting());
  EXPECT_NE(json::parse(log.body, nullptr, false).dump().find("updates.test:" + std::to_string(server_->port())),
            std::string::npos)
      << log.body;
}

TEST_F(HttpGet, HeadersUserAgentAndCredentials) {
  json plain = headersSeen(trusting(), {{"accept", "application/json"}, {"x-till", "7"}});
  EXPECT_EQ(plain["user-agent"], "palumeno-updater/1.0.0");
  EXPECT_EQ(plain["accept"], "application/json");
  EXPECT_EQ(plain["x-till"], "7");
  EXPECT_FALSE(plain.contains("authorization"));

  json replaced = headersSeen(trusting(), {{"user-agent", "till/2"}});
  EXPECT_EQ(replaced["user-agent"], "till/2") << "a header of the caller's replaces the default";

  // Empty values are sent as given, also in place of a default.
  json empty = headersSeen(trusting(), {{"accept", ""}, {"x-till", ""}});
  EXPECT_EQ(empty["accept"], "");
  EXPECT_EQ(empty["x-till"], "");

  // User-info in the address travels as Basic authorization, percent-decoded.
  json credentials = headersSeen(trusting(), {}, "cashier:se%20cret@");
  EXPECT_EQ(credentials["authorization"], "Basic Y2FzaGllcjpzZSBjcmV0");  // cashier:se cret
}

TEST_F(HttpGet, TheReaderSeesTheHeadFirstAndMayStop) {
  long statusSeen = 0;
  std::size_t read = 0;
  auto outcome = updater::httpGet(server_->url("/slow"), {}, trusting(),
                                  [&](const updater::HttpAnswer& head, std::string_view chunk) {
                                    statusSeen = head.status;
                                    read += chunk.size();
                                    return false;
                                  });
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(outcome->stopped);
  EXPECT_EQ(statusSeen, 200);
  EXPECT_LT(read, 100u) << "the slow body is stopped after its first chunk, not read to its end";
}

TEST(EnvironmentProxy, EachNameIsReadInBothCasesWithTheSchemesOwnFirst) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::string scheme, proxy, noProxy;
  };
  const Case cases[] = {
      {{}, "https", "", ""},
      {{{"HTTPS_PROXY", "http://a:1"}, {"https_proxy", "http://b:1"}, {"ALL_PROXY", "http://c:1"}},
       "https",
       "http://a:1",
       ""},
      {{{"https_proxy", "http://b:1"}, {"ALL_PROXY", "http://c:1"}}, "https", "http://b:1", ""},
      {{{"HTTP_PROXY", "http://h:1"}, {"all_proxy", "http://c:1"}}, "https", "http://c:1", ""},
      {{{"HTTP_PROXY", "http://h:1"}, {"all_proxy", "http://c:1"}}, "http", "http://h:1", ""},
      {{{"http_proxy", "http://h:1"}, {"no_proxy", "localhost,.till"}}, "http", "http://h:1", "localhost,.till"},
      {{{"HTTPS_PROXY", ""}, {"https_proxy", "http://b:1"}, {"NO_PROXY", "x"}, {"no_proxy", "y"}},
       "https",
       "http://b:1",
       "x"},
  };
  for (const auto& c : cases) {
    auto found = updater::environmentProxy(c.scheme, [&](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    });
    EXPECT_EQ(found.proxy, c.proxy) << c.scheme;
    EXPECT_EQ(found.noProxy, c.noProxy) << c.scheme;
  }
}

}  // namespace
}  // namespace palumeno::testing
