// The interception of the private schemes, against a channel that records what the host sends: each paused request
// is answered on the session that paused it, whichever it is (the browser's on Linux, a page's or a framed process's
// on Windows).
#include "platform/engine/scheme_interception.hpp"

#include <gtest/gtest.h>

#include "queue_loop.hpp"
#include "recording_channel.hpp"

namespace palumeno::platform::engine {
namespace {

Json paused(const std::string& id, const std::string& url, const std::string& frameId, const char* type = "Fetch") {
  return {{"requestId", id}, {"frameId", frameId}, {"resourceType", type}, {"request", {{"url", url}}}};
}

// The engine's event as the channel hands it on: the handler's to take from.
void pause(SchemeInterception& schemes, Json params, const std::string& sessionId) {
  schemes.onRequestPaused(params, sessionId);
}

class SchemeInterceptionTest : public ::testing::Test {
 protected:
  SchemeInterceptionTest() {
    page.targetId = "TOP";
    webView.startUrl = "http://app.localhost/";
    webView.schemes.push_back({"app", [this](HttpRequest request, const std::string& frame, Responder respond) {
                                 seen.push_back(request.url + " from " + frame);
                                 if (request.url.ends_with("/never")) return;  // a call with a wrong key
                                 respond(HttpResponse{.status = 200, .headers = {}, .body = "ok"});
                               }});
    schemes.pageReady();
  }
  const Sent& last(const std::string& method) const {
    for (auto it = channel.sent.rbegin(); it != channel.sent.rend(); ++it)
      if (it->method == method) return *it;
    throw std::runtime_error("nothing sent as " + method);
  }

  QueueLoop loop;
  RecordingChannel channel;
  PageTarget page;
  WebViewSpec webView;
  std::vector<std::string> seen;
  SchemeInterception schemes{loop, channel, page, webView, [] { return false; }};
};

TEST_F(SchemeInterceptionTest, InterceptionIsSetUpOnTheSessionNamed) {
  bool enabled = false;
  schemes.enable("FRAMED", [&] { enabled = true; });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(last("Fetch.enable").sessionId, "FRAMED");
  EXPECT_EQ(last("Fetch.enable").params["patterns"][0]["urlPattern"], "http://app.localhost/*");
}

TEST_F(SchemeInterceptionTest, EachAnswerGoesToTheSessionThatPausedTheRequest) {
  struct Case {
    Json request;
    std::string session, method, errorReason;
  } cases[] = {
      {paused("1", "http://app.localhost/icon.png", "F1"), "FRAMED", "Fetch.fulfillRequest", ""},
      {paused("2", "http://app.localhost/index.html", "TOP"), "", "Fetch.fulfillRequest", ""},
      {paused("3", "https://pos.example/", "F1", "Document"), "FRAMED", "Fetch.continueRequest", ""},
      {paused("4", "https://pos.example/", "TOP", "Document"), "PAGE", "Fetch.failRequest", "Aborted"},
      {paused("5", "https://pos.example/x.js", "F1"), "FRAMED", "Fetch.failRequest", "BlockedByClient"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.dump());
    Json request = c.request;
    schemes.onRequestPaused(request, c.session);
    const Sent& answer = channel.sent.back();
    EXPECT_EQ(answer.method, c.method);
    EXPECT_EQ(answer.sessionId, c.session);
    EXPECT_EQ(answer.params["requestId"], c.request["requestId"]);
    EXPECT_EQ(answer.params.value("errorReason", ""), c.errorReason);
  }
  EXPECT_EQ(seen,
            (std::vector<std::string>{"app://localhost/icon.png from F1", "app://localhost/index.html from TOP"}));
}

TEST_F(SchemeInterceptionTest, RequestsHeldUntilThePageIsReadyKeepTheirSessions) {
  SchemeInterception early{loop, channel, page, webView, [] { return false; }};
  pause(early, paused("7", "http://app.localhost/a", "F2"), "FRAMED");
  EXPECT_TRUE(channel.sent.empty());
  early.pageReady();
  EXPECT_EQ(last("Fetch.fulfillRequest").sessionId, "FRAMED");
}

TEST_F(SchemeInterceptionTest, AnUnansweredRequestIsLetGoOnItsSessionWhenItsFrameGoes) {
  pause(schemes, paused("8", "http://app.localhost/never", "F3"), "FRAMED");
  pause(schemes, paused("9", "http://app.localhost/never", "F4"), "OTHER");
  ASSERT_TRUE(channel.sent.empty());
  schemes.releaseUnanswered("F3");
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0].method, "Fetch.failRequest");
  EXPECT_EQ(channel.sent[0].params["requestId"], "8");
  EXPECT_EQ(channel.sent[0].sessionId, "FRAMED");
}

}  // namespace
}  // namespace palumeno::platform::engine
