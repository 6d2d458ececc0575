// One message of the engine as the pipe hands it over, in pieces of any size: the host gets the same event
// however the bytes were cut, the long texts a page hands it (a posted text, a request's body) arrive decoded
// without the message ever being held beside them, and a text over the host's limit arrives empty, with its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/message_intake.hpp"
#include "platform/engine/streamed_text.hpp"
#include "support/base64.hpp"

namespace palumeno::platform::engine {
namespace {

// The string's content, then its closing quote and what follows it, fed `piece` bytes at a time.
StreamedText decode(StreamedText::Encoding encoding, const std::string& content, std::size_t piece,
                    std::size_t limit = 1u << 20) {
  StreamedText text(encoding, limit);
  const std::string stream = content + "\",\"next\":1}";
  std::size_t at = 0;
  while (!text.ended() && at < stream.size()) {
    const std::string_view part = std::string_view(stream).substr(at, piece);
    const std::size_t taken = text.add(part);
    EXPECT_TRUE(taken == part.size() || text.ended()) << "a piece was left unread before the string's end";
    at += taken;
  }
  EXPECT_TRUE(text.ended());
  EXPECT_EQ(at, content.size() + 1) << "the string ends at its closing quote, not elsewhere";
  return text;
}

TEST(StreamedText, EscapesAreDecodedWhereverThePiecesAreCut) {
  const struct {
    std::string content, decoded;
  } cases[] = {
      {"plain text", "plain text"},
      {R"(q\"b\\s\/e\b\f\n\r\t)", "q\"b\\s/e\b\f\n\r\t"},
      {R"(\u0041\u00e9\u20ac)", "A\xC3\xA9\xE2\x82\xAC"},
      {"\xC3\xA9 as UTF-8", "\xC3\xA9 as UTF-8"},
      {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},
      // Lone surrogates are no characters: each becomes U+FFFD.
      {R"(\ud800x)", "\xEF\xBF\xBDx"},
      {R"(\udc00)", "\xEF\xBF\xBD"},
      {R"(\ud800\ud800\udc00)", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"(\uD83D)", "\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases)
    for (std::size_t piece = 1; piece <= c.content.size() + 1; ++piece) {
      SCOPED_TRACE(c.content + " in pieces of " + std::to_string(piece));
      StreamedText text = decode(StreamedText::Encoding::Text, c.content, piece);
      EXPECT_FALSE(text.malformed());
      EXPECT_EQ(text.size(), c.decoded.size());
      EXPECT_EQ(text.take(), c.decoded);
    }
}

TEST(StreamedText, WhatIsNotJsonIsMarkedAndKeepsNothing) {
  for (const std::string content : {R"(a\x)", R"(\u12G4)", "a\x01", R"(\u12)"})
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      SCOPED_TRACE(content);
      StreamedText text = decode(StreamedText::Encoding::Text, content, piece);
      EXPECT_TRUE(text.malformed());
      EXPECT_EQ(text.take(), "");
    }
}

TEST(StreamedText, Base64PartsDecodeToTheirBytesOneAfterAnother) {
  std::string bytes;
  for (int i = 0; i < 700; ++i) bytes += static_cast<char>(i * 37 % 256);
  // Parts of every length modulo three, each with its own padding, as the engine writes a body's parts.
  const std::vector<std::string> parts = {bytes.substr(0, 1), bytes.substr(1, 2), bytes.substr(3, 3),
                                          bytes.substr(6, 400), bytes.substr(406)};
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    StreamedText text(StreamedText::Encoding::Base64, 1u << 20);
    for (const auto& part : parts) {
      text.nextString();
      const std::string stream = base64Encode(part) + "\"";
      for (std::size_t at = 0; at < stream.size(); at += piece) text.add(std::string_view(stream).substr(at, piece));
      ASSERT_TRUE(text.ended());
    }
    EXPECT_FALSE(text.malformed());
    EXPECT_EQ(text.take(), bytes);
  }
  for (const std::string wrong : {"QUJ*", "QQ==QQ==", "QQ\\n"}) {
    SCOPED_TRACE(wrong);
    StreamedText text = decode(StreamedText::Encoding::Base64, wrong, 2);
    EXPECT_TRUE(text.malformed());
    EXPECT_EQ(text.take(), "");
  }
}

TEST(StreamedText, OverItsLimitATextIsOnlyCounted) {
  for (auto encoding : {StreamedText::Encoding::Text, StreamedText::Encoding::Base64}) {
    const std::string bytes(5000, 'z');
    const std::string content = encoding == StreamedText::Encoding::Text ? bytes : base64Encode(bytes);
    StreamedText text = decode(encoding, content, 100, 1000);
    EXPECT_TRUE(text.tooLarge());
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_LT(text.heldBytes(), 1000u);
    EXPECT_EQ(text.take(), "");
  }
}

struct Delivered {
  std::string method, sessionId;
  Json params;
  bool operator==(const Delivered&) const = default;
};

// The events an intake hands on for a stream of NUL-ended messages cut into pieces of `piece` bytes, and the most
// it held while reading them.
std::vector<Delivered> deliver(const std::string& stream, std::size_t piece, std::size_t maxText,
                               std::size_t* mostHeld = nullptr) {
  std::vector<Delivered> events;
  DevToolsMessages messages([&](const std::string& method, Json& params, const std::string& sessionId) {
    events.push_back({method, sessionId, params});
  });
  MessageIntake intake(messages, maxText);
  std::string_view rest(stream);
  bool reading = false;
  std::size_t most = 0;
  while (!rest.empty()) {
    const std::string_view part = rest.substr(0, piece);
    rest.remove_prefix(part.size());
    for (std::string_view bytes = part; !bytes.empty();) {
      const std::size_t end = std::min(bytes.find('\0'), bytes.size());
      if (end == bytes.size()) {
        intake.add(bytes);
        reading = true;
        break;
      }
      if (std::exchange(reading, false)) {
        intake.add(bytes.substr(0, end));
        intake.end();
      } else {
        intake.whole(bytes.substr(0, end));
      }
      bytes.remove_prefix(end + 1);
      most = std::max(most, intake.heldBytes());
    }
    most = std::max(most, intake.heldBytes());
  }
  if (mostHeld) *mostHeld = most;
  return events;
}

std::string pausedRequest(const std::string& body, const std::string& headers = R"({"Content-Type":"text/plain"})") {
  std::string entries;
  for (std::size_t at = 0; at < body.size(); at += 3000)
    entries += std::string(entries.empty() ? "" : ",") + R"({"bytes":")" + base64Encode(body.substr(at, 3000)) + "\"}";
  return R"({"method":"Fetch.requestPaused","params":{"requestId":"interception-job-7.0","request":{"url":"http://ipc.localhost/plugin%3Aapp%7Cversion","method":"POST","headers":)" +
         headers + R"(,"postData":")" + Json(body).dump().substr(1, Json(body).dump().size() - 2) +
         R"(","hasPostData":true,"postDataEntries":[)" + entries +
         R"(],"initialPriority":"High"},"frameId":"F00D","resourceType":"XHR"},"sessionId":"5E55"})";
}

TEST(MessageIntake, EveryEventArrivesTheSameHoweverItsBytesAreCut) {
  const std::string body = "{\"args\":\"caf\xC3\xA9 \\\"quoted\\\"\"," + std::string(7000, 'b') + "}";
  const std::string stream =
      std::string(
          R"({"method":"Runtime.bindingCalled","params":{"name":"__palumenoHostPost","payload":"{\"cmd\":\"plugin:app|version\",\"text\":\"\\u00e9\\ud83d\\ude00\"}","executionContextId":3},"sessionId":"S1"})") +
      '\0' + pausedRequest(body) + '\0' +
      // A page names its headers: one named as a taken text is left as it is.
      pausedRequest("x", R"({"postData":"header","bytes":"aGVhZGVy","payload":"p"})") + '\0' +
      R"({"method":"Page.loadEventFired","params":{"timestamp":1.5},"sessionId":"S1"})" + '\0' +
      R"({"method":"Fetch.requestPaused","params":{"requestId":"r2","request":{"url":"http://app.localhost/","method":"GET","headers":{}},"frameId":"TOP","resourceType":"Document"}})" +
      '\0';
  const auto request = [](const std::string& id, const std::string& postData, const Json& headers) {
    return Json{{"requestId", id},
                {"request",
                 {{"url", "http://ipc.localhost/plugin%3Aapp%7Cversion"},
                  {"method", "POST"},
                  {"headers", headers},
                  {"postData", postData},
                  {"hasPostData", true},
                  {"initialPriority", "High"}}},
                {"frameId", "F00D"},
                {"resourceType", "XHR"}};
  };
  const std::vector<Delivered> expected = {
      {"Runtime.bindingCalled",
       "S1",
       {{"name", "__palumenoHostPost"},
        {"payload", "{\"cmd\":\"plugin:app|version\",\"text\":\"\\u00e9\\ud83d\\ude00\"}"},
        {"executionContextId", 3}}},
      {"Fetch.requestPaused", "5E55", request("interception-job-7.0", body, {{"Content-Type", "text/plain"}})},
      {"Fetch.requestPaused", "5E55",
       request("interception-job-7.0", "x", {{"postData", "header"}, {"bytes", "aGVhZGVy"}, {"payload", "p"}})},
      {"Page.loadEventFired", "S1", {{"timestamp", 1.5}}},
      {"Fetch.requestPaused",
       "",
       {{"requestId", "r2"},
        {"request", {{"url", "http://app.localhost/"}, {"method", "GET"}, {"headers", Json::object()}}},
        {"frameId", "TOP"},
        {"resourceType", "Document"}}},
  };
  for (std::size_t piece :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{97}, std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    EXPECT_EQ(deliver(stream, piece, kMaxPageText), expected);
  }
}

// Over the limit, a posted text or a body arrives empty with its decoded size, and the rest of its event whole:
// the host can still answer the page that sent it. Nothing of it is kept while it is read.
TEST(MessageIntake, ATextOverTheLimitArrivesEmptyWithItsSize) {
  constexpr std::size_t kLimit = 4096;
  const std::string posted(50000, 'p');
  const std::string body(30000, '\x01');  // the engine writes each of these as six characters in the text
  const std::string stream = R"({"method":"Runtime.bindingCalled","params":{"name":"__palumenoHostPost","payload":")" +
                             posted + R"(","executionContextId":3},"sessionId":"S1"})" + '\0' + pausedRequest(body) +
                             '\0';
  std::size_t most = 0;
  const auto events = deliver(stream, 1000, kLimit, &most);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].params, Json({{"name", "__palumenoHostPost"},
                                    {"payload", ""},
                                    {"executionContextId", 3},
                                    {kTooLargeField, posted.size()}}));
  const Json& paused = events[1].params;
  EXPECT_EQ(paused.value(kTooLargeField, 0u), body.size());
  EXPECT_EQ(paused["request"]["postData"], "");
  EXPECT_EQ(paused["request"]["url"], "http://ipc.localhost/plugin%3Aapp%7Cversion");
  EXPECT_EQ(paused["frameId"], "F00D");
  EXPECT_EQ(events[1].sessionId, "5E55");
  EXPECT_LT(most, 4 * kLimit) << "a text over the limit was kept";
}

// A body the host takes is held once, decoded, while it is read: never as the engine's two copies of it, text
// and base64, which are far larger than the body.
TEST(MessageIntake, ABodyIsHeldOnceWhileItIsRead) {
  const std::string body(4u << 20, 'b');
  const std::string message = pausedRequest(body);
  std::size_t most = 0;
  const auto events = deliver(message + '\0', 65536, kMaxPageText, &most);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].params["request"]["postData"].get_ref<const std::string&>().size(), body.size());
  EXPECT_LE(most, body.size() + 65536);
}

// A message out of shape where a taken text lies is dropped, as one that does not parse is.
TEST(MessageIntake, ATakenTextOutOfShapeDropsItsMessage) {
  const std::string stream =
      std::string(R"({"method":"Runtime.bindingCalled","params":{"name":"n","payload":"a\q"},"sessionId":"S"})") +
      '\0' + R"({"method":"Runtime.bindingCalled","params":{"name":"n","payload":"unended)" + '\0' +
      R"({"method":"Fetch.requestPaused","params":{"requestId":"r","request":{"postDataEntries":[{"bytes":"*"}]}}})" +
      '\0' + R"({"method":"Page.loadEventFired","params":{}})" + '\0';
  const auto events = deliver(stream, 5, kMaxPageText);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].method, "Page.loadEventFired");
}

}  // namespace
}  // namespace palumeno::platform::engine
