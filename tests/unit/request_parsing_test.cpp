#include "bridge/request_parsing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace palumeno::bridge {
namespace {

using namespace std::string_literals;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// What the page's first transport sends for invoke('plugin:shell|open', {path: 'x'}).
HttpRequest goodRequest() {
  return {"POST",
          "ipc://localhost/plugin%3Ashell%7Copen",
          {{"Content-Type", "application/json"},
           {"Bridge-Callback", "3141592653"},
           {"Bridge-Error", "27"},
           {"Bridge-Invoke-Key", "rq.{Dm6(YxZ@P!a1b2c3"},
           {"Origin", "http://app.localhost"},
           {"Accept", "*/*"}},
          R"({"path":"x"})"};
}

// The good request with one header replaced, or removed when `value` is nullopt.
HttpRequest withHeader(std::string_view name, std::optional<std::string> value, HttpRequest request = goodRequest()) {
  std::erase_if(request.headers, [&](const HttpHeader& header) { return header.name == name; });
  if (value) request.headers.push_back({std::string(name), *value});
  return request;
}

std::string parserText(std::string_view text) {
  try {
    const Json parsed = Json::parse(text);
    ADD_FAILURE() << text << " parses as " << parsed.dump();
  } catch (const Json::parse_error& error) {
    return error.what();
  }
  return {};
}

TEST(ProtocolRequest, AGoodRequestBecomesACall) {
  const Result<InvokeRequest> call = parseProtocolRequest(goodRequest());
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:shell|open");
  EXPECT_EQ(call->callback, 3141592653u);
  EXPECT_EQ(call->error, 27u);
  EXPECT_EQ(call->invokeKey, "rq.{Dm6(YxZ@P!a1b2c3");
  EXPECT_EQ(call->url.href(), "http://app.localhost/");
  EXPECT_EQ(call->body, InvokeBody(Json{{"path", "x"}}));
  EXPECT_EQ(call->headers.size(), goodRequest().headers.size());
  EXPECT_EQ(findHeader(call->headers, "Accept"), "*/*");
  EXPECT_FALSE(call->customProtocolBlocked);
}

struct HeaderCase {
  std::string header;
  std::optional<std::string> value;  // nullopt: the header is left out
  std::string error;
};

void expectHeaderFailures(std::span<const HeaderCase> cases) {
  for (const auto& [header, value, error] : cases) {
    SCOPED_TRACE(header + ": " + value.value_or("(absent)"));
    const Result<InvokeRequest> call = parseProtocolRequest(withHeader(header, value));
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error(), error);
  }
}

TEST(ProtocolRequest, TheOriginHeaderFailsWithTheseTexts) {
  const HeaderCase kCases[] = {
      {"Origin", std::nullopt, "missing Origin header"},
      {"Origin", "http://app.localhost\r", "Origin header value must be a string"},
      {"Origin", "null", "Origin header is not a valid URL"},
      {"Origin", "", "Origin header is not a valid URL"},
      {"Origin", "app.localhost", "Origin header is not a valid URL"},
      {"Origin", "http://", "Origin header is not a valid URL"},
      {"Origin", "http://[::1", "Origin header is not a valid URL"},
      {"Origin", "http://exa mple.com", "Origin header is not a valid URL"},
  };
  expectHeaderFailures(kCases);
}

TEST(ProtocolRequest, EveryRequiredHeaderMustBePresentAndVisibleText) {
  const std::string kNotText[] = {"x\x01", "x\x7F", "x\n", "\rx", "k\xC3\xA9y", "\xC2\xA0", "k\0y"s};
  std::vector<HeaderCase> cases;
  for (const std::string header : {"Bridge-Invoke-Key", "Origin", "Bridge-Callback", "Bridge-Error"}) {
    cases.push_back({header, std::nullopt, "missing " + header + " header"});
    for (const std::string& value : kNotText)
      cases.push_back({header, value, header + " header value must be a string"});
  }
  expectHeaderFailures(cases);
}

TEST(ProtocolRequest, CallbackIdentifiersMustBeUnsigned32BitDecimals) {
  const std::string kNotNumbers[] = {
      "", "-1", "+1", "1.5", "1e3", "0x10", " 1", "1 ", "12a", "a", "1,2", "4294967296", "99999999999999999999"};
  std::vector<HeaderCase> cases;
  for (const std::string header : {"Bridge-Callback", "Bridge-Error"}) {
    for (const std::string& value : kNotNumbers) {
      cases.push_back({header, value, header + " header value must be a numeric string"});
    }
  }
  expectHeaderFailures(cases);
}

TEST(ProtocolRequest, AcceptedHeaderValues) {
  struct Accepted {
    std::string_view header;
    std::string value;
  };
  const Accepted kCases[] = {
      {"Bridge-Invoke-Key", " !~\tmixed text "},
      {"Bridge-Invoke-Key", ""},
      {"Origin", "https://cloud.palumeno.com"},
      {"Origin", "http://app.localhost/with/path?q"},
      {"Bridge-Callback", "0"},
      {"Bridge-Callback", "4294967295"},
      {"Bridge-Callback", "0000000000000000000042"},
      {"Bridge-Error", "1"},
  };
  for (const auto& [header, value] : kCases) {
    SCOPED_TRACE(std::string(header) + ": " + value);
    const Result<InvokeRequest> call = parseProtocolRequest(withHeader(header, value));
    EXPECT_TRUE(call.ok()) << call.error();
  }
  EXPECT_EQ(parseProtocolRequest(withHeader("Bridge-Callback", "4294967295"))->callback, 4294967295u);
  EXPECT_EQ(parseProtocolRequest(withHeader("Bridge-Error", "0000000000000000000042"))->error, 42u);
  EXPECT_EQ(parseProtocolRequest(withHeader("Bridge-Invoke-Key", " !~\tx "))->invokeKey, " !~\tx ");
  EXPECT_EQ(parseProtocolRequest(withHeader("Origin", "HTTPS://Cloud.Palumeno.com:443"))->url.href(),
            "https://cloud.palumeno.com/");
}

TEST(ProtocolRequest, HeaderNamesAreMatchedInAnyCase) {
  HttpRequest request = goodRequest();
  for (HttpHeader& header : request.headers) {
    std::ranges::transform(header.name, header.name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  const Result<InvokeRequest> call = parseProtocolRequest(request);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->callback, 3141592653u);
  EXPECT_EQ(call->body, InvokeBody(Json{{"path", "x"}}));
}

TEST(ProtocolRequest, TheFirstFailingStepGivesTheText) {
  const std::pair<HttpRequest, std::string> kCases[] = {
      {HttpRequest{"POST", "ipc://localhost/x", {}, ""}, "missing Bridge-Invoke-Key header"},
      {withHeader("Bridge-Invoke-Key", std::nullopt, withHeader("Origin", std::nullopt)),
       "missing Bridge-Invoke-Key header"},
      {withHeader("Origin", "null", withHeader("Bridge-Callback", "x")), "Origin header is not a valid URL"},
      {withHeader("Bridge-Callback", "x", withHeader("Bridge-Error", std::nullopt)),
       "Bridge-Callback header value must be a numeric string"},
      {withHeader("Bridge-Error", "x", withHeader("Content-Type", "text/plain")),
       "Bridge-Error header value must be a numeric string"},
  };
  for (const auto& [request, error] : kCases) {
    const Result<InvokeRequest> call = parseProtocolRequest(request);
    ASSERT_FALSE(call.ok()) << error;
    EXPECT_EQ(call.error(), error);
  }
}

struct BodyCase {
  std::optional<std::string> contentType;  // nullopt: no Content-Type header
  std::string body;
  Result<InvokeBody> expected;
};

TEST(ProtocolRequest, TheContentTypeDecidesHowTheBodyIsRead) {
  const std::string kRawBytes = "\0\x01\xFF{not json"s;
  const BodyCase kCases[] = {
      {std::nullopt, kRawBytes, InvokeBody(RawBytes{kRawBytes})},
      {std::nullopt, "", InvokeBody(RawBytes{""})},
      {"application/octet-stream", kRawBytes, InvokeBody(RawBytes{kRawBytes})},
      {"Application/Octet-Stream", "[1,2]", InvokeBody(RawBytes{"[1,2]"})},
      {"application/json", R"({"a":[1,2]})", InvokeBody(Json{{"a", {1, 2}}})},
      {"application/json;charset=UTF-8", "[1,2,255]", InvokeBody(Json{1, 2, 255})},
      {" application/json ; charset=utf-8 ", "null", InvokeBody(Json(nullptr))},
      {"APPLICATION/JSON", R"("caf\u00e9")", InvokeBody(Json("caf\xC3\xA9"))},
      {"application/json;", "7", InvokeBody(Json(7))},
      {"application/json; charset", "true", InvokeBody(Json(true))},
      {"text/plain", "x", Error{"content type text/plain is not implemented"}},
      {"Text/Plain; charset=utf-8", "x", Error{"content type text/plain is not implemented"}},
      {"application/x-www-form-urlencoded", "a=1",
       Error{"content type application/x-www-form-urlencoded is not implemented"}},
      {"multipart/form-data; boundary=x", "", Error{"content type multipart/form-data is not implemented"}},
      {"application/jsonx", "{}", Error{"content type application/jsonx is not implemented"}},
      {"", "{}", Error{"unknown content type"}},
      {"json", "{}", Error{"unknown content type"}},
      {"/json", "{}", Error{"unknown content type"}},
      {"application/", "{}", Error{"unknown content type"}},
      {"application/;charset=utf-8", "{}", Error{"unknown content type"}},
      {"application /json", "{}", Error{"unknown content type"}},
      {"application/json garbage", "{}", Error{"unknown content type"}},
      {"application/js(on)", "{}", Error{"unknown content type"}},
      {"application/j\xC3\xA9son", "{}", Error{"unknown content type"}},
  };
  for (const auto& [contentType, body, expected] : kCases) {
    SCOPED_TRACE(contentType.value_or("(absent)"));
    HttpRequest request = withHeader("Content-Type", contentType);
    request.body = body;
    const Result<InvokeRequest> call = parseProtocolRequest(request);
    ASSERT_EQ(call.ok(), expected.ok()) << (call.ok() ? "" : call.error());
    if (expected.ok()) {
      EXPECT_EQ(call->body, *expected);
    } else {
      EXPECT_EQ(call.error(), expected.error());
    }
  }
}

TEST(ProtocolRequest, BadJsonFailsWithTheParsersText) {
  const std::string kBodies[] = {"", "{", "[1,]", "{'a':1}", "nul", "{} {}", "\"\xFF\"", "[1]x"};
  for (const std::string& body : kBodies) {
    HttpRequest request = goodRequest();
    request.body = body;
    const Result<InvokeRequest> call = parseProtocolRequest(request);
    ASSERT_FALSE(call.ok()) << body;
    EXPECT_EQ(call.error(), parserText(body));
    EXPECT_TRUE(call.error().starts_with("[json.exception.parse_error.")) << call.error();
  }
}

// Numbers beyond a double are refused by the reader with another kind of error; it fails the request too.
TEST(ProtocolRequest, NumbersTooLargeForTheReaderFailTheRequest) {
  for (const std::string body : {"1e999", "{\"a\": [-4e444]}"}) {
    HttpRequest request = goodRequest();
    request.body = body;
    const Result<InvokeRequest> call = parseProtocolRequest(request);
    ASSERT_FALSE(call.ok()) << body;
    EXPECT_TRUE(call.error().starts_with("[json.exception.out_of_range.406] number overflow")) << call.error();
    const Result<InvokeRequest> posted = parsePostedMessage(body, "http://app.localhost/");
    ASSERT_FALSE(posted.ok()) << body;
    EXPECT_EQ(posted.error(), call.error());
  }
}

TEST(ProtocolRequest, TheCommandNameIsThePercentDecodedPath) {
  const std::pair<std::string, std::string> kCases[] = {
      {"ipc://localhost/plugin%3Ashell%7Copen", "plugin:shell|open"},
      {"ipc://localhost/plugin%3aevent%7clisten", "plugin:event|listen"},
      {"ipc://localhost/plugin:event|emit", "plugin:event|emit"},
      {"ipc://localhost/close_splash", "close_splash"},
      {"ipc://localhost/plugin%3A__BRIDGE_CHANNEL__%7Cfetch", "plugin:__BRIDGE_CHANNEL__|fetch"},
      {"ipc://localhost/caf%C3%A9", "caf\xC3\xA9"},
      {"ipc://localhost/a%20b", "a b"},
      {"ipc://localhost/a%2Fb", "a/b"},
      {"ipc://localhost/a%3Fb%23c", "a?b#c"},
      {"ipc://localhost/%25", "%"},
      {"ipc://localhost/100%", "100%"},
      {"ipc://localhost/a%FFb", "a" + R + "b"},
      {"ipc://localhost/%E2%82", R},
      {"ipc://localhost/%C0%AF", R + R},
      {"ipc://localhost/a?query=1#fragment", "a"},
      {"ipc://localhost//x", "/x"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
  };
  for (const auto& [url, command] : kCases) {
    HttpRequest request = goodRequest();
    request.url = url;
    const Result<InvokeRequest> call = parseProtocolRequest(request);
    ASSERT_TRUE(call.ok()) << url << ": " << call.error();
    EXPECT_EQ(call->cmd, command) << url;
  }
}

// Messages over the native channel.

const std::string kSource = "https://cloud.palumeno.com/pos/index.html?till=2#sale";

Json goodMessage() {
  return Json::parse(R"({
    "cmd": "plugin:__BRIDGE_CHANNEL__|fetch",
    "callback": 4294967295,
    "error": 0,
    "payload": {"a": [1, 2]},
    "options": {"headers": {"Bridge-Channel-Id": "17", "X-Other": ""}, "customProtocolIpcBlocked": true},
    "__BRIDGE_INVOKE_KEY__": "rq.{Dm6(YxZ@P!a1b2c3"
  })");
}

// The good message merged with `patch`: a null in the patch removes that member.
std::string messageWith(const Json& patch) {
  Json message = goodMessage();
  message.merge_patch(patch);
  return message.dump();
}

TEST(PostedMessage, AGoodMessageBecomesACall) {
  const Result<InvokeRequest> call = parsePostedMessage(goodMessage().dump(), kSource);
  ASSERT_TRUE(call.ok()) << call.error();
  EXPECT_EQ(call->cmd, "plugin:__BRIDGE_CHANNEL__|fetch");
  EXPECT_EQ(call->callback, 4294967295u);
  EXPECT_EQ(call->error, 0u);
  EXPECT_EQ(call->invokeKey, "rq.{Dm6(YxZ@P!a1b2c3");
  EXPECT_EQ(call->url.href(), kSource);
  EXPECT_EQ(call->body, InvokeBody(Json{{"a", {1, 2}}}));
  ASSERT_EQ(call->headers.size(), 2u);
  EXPECT_EQ(findHeader(call->headers, "bridge-channel-id"), "17");
  EXPECT_EQ(findHeader(call->headers, "X-Other"), "");
  EXPECT_TRUE(call->customProtocolBlocked);
}

struct MessageCase {
  std::string text;
  std::size_t headers;
  bool blocked;
  InvokeBody body;
};

TEST(PostedMessage, OptionalMembersHaveDefaults) {
  const Json kPayload = {{"a", {1, 2}}};
  const MessageCase kCases[] = {
      {messageWith({{"options", nullptr}}), 0, false, kPayload},
      {messageWith({{"options", {{"headers", nullptr}}}}), 0, true, kPayload},
      {messageWith({{"options", {{"customProtocolIpcBlocked", nullptr}}}}), 2, false, kPayload},
      {messageWith({{"options", {{"customProtocolIpcBlocked", false}}}}), 2, false, kPayload},
      {R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","options":{"headers":{}}})", 0, false,
       Json::object()},
      {messageWith({{"payload", nullptr}}), 2, true, Json::object()},
      {messageWith({{"payload", {1, 2, 255}}}), 2, true, Json{1, 2, 255}},
      {messageWith({{"payload", "text"}}), 2, true, Json("text")},
      {messageWith({{"unknown", 1}}), 2, true, kPayload},
      {R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","payload":null,"options":null})", 0, false,
       Json(nullptr)},
      {R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":null}})",
       0, false, Json::object()},
  };
  for (const auto& [text, headers, blocked, body] : kCases) {
    SCOPED_TRACE(text);
    const Result<InvokeRequest> call = parsePostedMessage(text, kSource);
    ASSERT_TRUE(call.ok()) << call.error();
    EXPECT_EQ(call->headers.size(), headers);
    EXPECT_EQ(call->customProtocolBlocked, blocked);
    EXPECT_EQ(call->body, body);
  }
}

TEST(PostedMessage, AnythingElseFailsWithAText) {
  const std::pair<std::string, std::string> kCases[] = {
      {"", parserText("")},
      {"not json", parserText("not json")},
      {"{\"cmd\":", parserText("{\"cmd\":")},
      {"[1]", "invalid message: expected an object, found array"},
      {"\"text\"", "invalid message: expected an object, found string"},
      {"null", "invalid message: expected an object, found null"},
      {"5", "invalid message: expected an object, found number"},
      {"true", "invalid message: expected an object, found boolean"},
      {"{}", "invalid message: missing field `cmd`"},
      {messageWith({{"cmd", nullptr}}), "invalid message: missing field `cmd`"},
      {messageWith({{"__BRIDGE_INVOKE_KEY__", nullptr}}), "invalid message: missing field `__BRIDGE_INVOKE_KEY__`"},
      {messageWith({{"callback", nullptr}}), "invalid message: missing field `callback`"},
      {messageWith({{"error", nullptr}}), "invalid message: missing field `error`"},
      {messageWith({{"cmd", 5}}), "invalid message: `cmd` must be a string"},
      {messageWith({{"__BRIDGE_INVOKE_KEY__", {1}}}), "invalid message: `__BRIDGE_INVOKE_KEY__` must be a string"},
      {messageWith({{"callback", "1"}}), "invalid message: `callback` must be an unsigned 32-bit integer"},
      {messageWith({{"callback", -1}}), "invalid message: `callback` must be an unsigned 32-bit integer"},
      {messageWith({{"callback", 4294967296}}), "invalid message: `callback` must be an unsigned 32-bit integer"},
      {messageWith({{"callback", 1.5}}), "invalid message: `callback` must be an unsigned 32-bit integer"},
      {messageWith({{"error", true}}), "invalid message: `error` must be an unsigned 32-bit integer"},
      {messageWith({{"error", Json::object()}}), "invalid message: `error` must be an unsigned 32-bit integer"},
      {R"({"cmd":"c","callback":1e3,"error":2,"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid message: `callback` must be an unsigned 32-bit integer"},
      {R"({"cmd":"c","callback":1,"error":null,"__BRIDGE_INVOKE_KEY__":"k"})",
       "invalid message: `error` must be an unsigned 32-bit integer"},
      {messageWith({{"options", 5}}), "invalid message: `options` must be an object"},
      {messageWith({{"options", "headers"}}), "invalid message: `options` must be an object"},
      {messageWith({{"options", {{"headers", {"a", "b"}}}}}),
       "invalid message: `options.headers` must be an object of strings"},
      {messageWith({{"options", {{"headers", {{"Bridge-Channel-Id", 17}}}}}}),
       "invalid message: `options.headers` must be an object of strings"},
      {messageWith({{"options", {{"customProtocolIpcBlocked", "yes"}}}}),
       "invalid message: `options.customProtocolIpcBlocked` must be a boolean"},
      {messageWith({{"options", {{"customProtocolIpcBlocked", 1}}}}),
       "invalid message: `options.customProtocolIpcBlocked` must be a boolean"},
  };
  for (const auto& [text, error] : kCases) {
    SCOPED_TRACE(text);
    const Result<InvokeRequest> call = parsePostedMessage(text, kSource);
    ASSERT_FALSE(call.ok());
    EXPECT_EQ(call.error(), error);
  }
}

TEST(PostedMessage, TheSourceMustBeAUrl) {
  const std::pair<std::string_view, std::optional<std::string>> kCases[] = {
      {"http://app.localhost/", "http://app.localhost/"},
      {"about:srcdoc", "about:srcdoc"},
      {"HTTPS://Cloud.Palumeno.com:443/a/../b", "https://cloud.palumeno.com/b"},
      {"", std::nullopt},
      {"not a url", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const auto& [source, href] : kCases) {
    SCOPED_TRACE(source);
    const Result<InvokeRequest> call = parsePostedMessage(goodMessage().dump(), source);
    ASSERT_EQ(call.ok(), href.has_value());
    if (href) {
      EXPECT_EQ(call->url.href(), *href);
    } else {
      EXPECT_EQ(call.error(), "message source is not a valid URL: " + std::string(source));
    }
  }
}

}  // namespace
// Nesting is bounded before anything is built from the text: a million levels in a payload, posted or sent to
// the ipc scheme, is refused with a text instead of exhausting the stack of whatever walks the value.
TEST(NestedInput, DeepNestingIsRefusedOnBothTransports) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const std::string posted = R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","payload":)" + deep + "}";
  const Result<InvokeRequest> call = parsePostedMessage(posted, kSource);
  ASSERT_FALSE(call.ok());
  EXPECT_EQ(call.error(), "the JSON text is nested more than 128 levels deep");

  HttpRequest request = goodRequest();
  request.body = deep;
  const Result<InvokeRequest> sent = parseProtocolRequest(request);
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error(), "the JSON text is nested more than 128 levels deep");

  // Exactly at the bound is fine, and brackets inside strings are only text.
  const std::string atBound = std::string(127, '[') + R"("[[[[[[[[[[[[[[[[[[[[[\"[[")" + std::string(127, ']');
  const std::string fine =
      R"({"cmd":"c","callback":1,"error":2,"__BRIDGE_INVOKE_KEY__":"k","payload":)" + atBound + "}";
  EXPECT_TRUE(parsePostedMessage(fine, kSource).ok());
}

}  // namespace palumeno::bridge
