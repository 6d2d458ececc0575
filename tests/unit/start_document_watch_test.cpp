// The framed service's start document as the window follows it: its answer's head and its parsed content decide
// whether the service failed the till, and a wait the service asks for stays within the host's bounds.
#include "platform/engine/start_document_watch.hpp"

#include <gtest/gtest.h>

#include "platform/engine/retry_after.hpp"
#include "queue_loop.hpp"
#include "recording_channel.hpp"

namespace palumeno::platform::engine {
namespace {

using std::chrono::seconds;
using Kind = ServiceFault::Kind;

Json request(const std::string& id, const std::string& url, const std::string& frame = "F1") {
  return {{"requestId", id}, {"frameId", frame}, {"resourceType", "Document"}, {"request", {{"url", url}}}};
}

Json response(const std::string& id, int status, Json headers = Json::array()) {
  return {{"requestId", id}, {"responseStatusCode", status}, {"responseHeaders", std::move(headers)}};
}

class StartDocumentWatchTest : public ::testing::Test {
 protected:
  StartDocumentWatchTest() {
    page = {"TOP", "PAGE"};
    webView.serviceStartUrl = "https://pos.example/app";
    events.serviceFault = [this](const ServiceFault& fault) { faults.push_back(fault); };
    events.serviceStarted = [this] { ++started; };
  }
  void runTimers() {
    while (!loop.tasks.empty()) {
      auto task = std::move(loop.tasks.front());
      loop.tasks.pop_front();
      task();
    }
  }

  QueueLoop loop;
  RecordingChannel channel;
  PageTarget page;
  WebViewSpec webView;
  WindowEvents events;
  std::vector<ServiceFault> faults;
  int started = 0;
  StartDocumentWatch watch{loop, channel, page, webView, events};
};

TEST_F(StartDocumentWatchTest, OnlyTheFramedStartDocumentIsFollowedAndItsAnswerAsked) {
  EXPECT_FALSE(watch.onRequest(request("1", "https://pos.example/app/other"), "S"));
  EXPECT_FALSE(watch.onRequest(request("2", "https://pos.example/app", "TOP"), "S"));
  EXPECT_FALSE(watch.onRequest(request("3", "https://elsewhere.example/app"), "S"));
  EXPECT_TRUE(channel.sent.empty());
  ASSERT_TRUE(watch.onRequest(request("4", "https://pos.example/app"), "S"));
  ASSERT_EQ(channel.sent.size(), 1u);
  EXPECT_EQ(channel.sent[0].method, "Fetch.continueRequest");
  EXPECT_EQ(channel.sent[0].sessionId, "S");
  EXPECT_EQ(channel.sent[0].params, Json({{"requestId", "4"}, {"interceptResponse", true}}));
}

TEST_F(StartDocumentWatchTest, TheAnswerDecidesAndEveryAnswerGoesOn) {
  struct Case {
    const char* name;
    int status;
    Json headers;
    bool empty;  // what the parsed document then holds
    std::optional<Kind> fault;
    std::optional<seconds> retryAfter;
    int started;
  } cases[] = {
      {"a page", 200, Json::array(), false, std::nullopt, std::nullopt, 1},
      {"an empty page", 200, Json::array(), true, Kind::Empty, std::nullopt, 0},
      {"no content", 204, Json::array(), false, Kind::Empty, std::nullopt, 0},
      {"a server error", 500, Json::array(), false, Kind::Status, std::nullopt, 0},
      {"too many requests", 429, Json::array(), false, Kind::Status, std::nullopt, 0},
      {"the service's own not-found page", 404, Json::array(), false, std::nullopt, std::nullopt, 1},
      {"unavailable for a while", 503, Json::array({{{"name", "Retry-After"}, {"value", "30"}}}), false, Kind::Status,
       seconds(30), 0},
      {"unavailable for a day", 503, Json::array({{{"name", "retry-after"}, {"value", "86400"}}}), false, Kind::Status,
       kLongestRetryAfter, 0},
      {"unavailable, at once", 503, Json::array({{{"name", "Retry-After"}, {"value", "0"}}}), false, Kind::Status,
       kShortestRetryAfter, 0},
      {"unavailable until a date by the server's clock", 503,
       Json::array({{{"name", "Date"}, {"value", "Wed, 21 Oct 2015 07:28:00 GMT"}},
                    {{"name", "Retry-After"}, {"value", "Wed, 21 Oct 2015 07:29:00 GMT"}}}),
       false, Kind::Status, seconds(60), 0},
      {"a Retry-After of no form", 503, Json::array({{{"name", "Retry-After"}, {"value", "soon"}}}), false,
       Kind::Status, std::nullopt, 0},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    faults.clear();
    started = 0;
    const std::string id = std::to_string(++number);
    ASSERT_TRUE(watch.onRequest(request(id, "https://pos.example/app"), "S"));
    channel.sent.clear();
    watch.onResponse(response(id, c.status, c.headers), "S");
    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(channel.sent[0].params, Json({{"requestId", id}}));
    watch.onParsed("F1", c.empty);
    ASSERT_EQ(faults.size(), c.fault ? 1u : 0u);
    if (c.fault) {
      EXPECT_EQ(faults[0].kind, *c.fault);
      EXPECT_EQ(faults[0].retryAfter, c.retryAfter);
    }
    EXPECT_EQ(started, c.started);
  }
}

TEST_F(StartDocumentWatchTest, ARedirectIsFollowedToTheDocumentItLeadsTo) {
  ASSERT_TRUE(watch.onRequest(request("1", "https://pos.example/app"), "S"));
  watch.onResponse(response("1", 302), "S");
  Json redirected = request("1.1", "https://pos.example/app/login");
  redirected["redirectedRequestId"] = "1";
  ASSERT_TRUE(watch.onRequest(redirected, "S"));
  watch.onResponse(response("1.1", 502), "S");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].status, 502);
}

TEST_F(StartDocumentWatchTest, NoAnswerWithinThePatienceIsAFaultAndALateOrGoneOneIsNot) {
  ASSERT_TRUE(watch.onRequest(request("1", "https://pos.example/app"), "S"));
  runTimers();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].kind, Kind::NoAnswer);
  // Its answer after all, once judged, changes nothing.
  watch.onResponse(response("1", 200), "S");
  watch.onParsed("F1", false);
  EXPECT_EQ(started, 0);

  faults.clear();
  ASSERT_TRUE(watch.onRequest(request("2", "https://pos.example/app"), "S"));
  watch.onResponse(response("2", 200), "S");
  ASSERT_TRUE(watch.onRequest(request("3", "https://pos.example/app", "F2"), "S"));
  watch.onFrameGone("F2");
  runTimers();
  EXPECT_TRUE(faults.empty());
}

// A service worker or a cache may answer the document without the network's answer ever being seen: the commit
// shows it was answered, and no patience runs out on it.
TEST_F(StartDocumentWatchTest, ADocumentCommittedWithoutAnAnswerSeenWasAnswered) {
  ASSERT_TRUE(watch.onRequest(request("1", "https://pos.example/app"), "S"));
  watch.onCommitted("F2");  // another frame's
  watch.onCommitted("F1");
  runTimers();
  EXPECT_TRUE(faults.empty());
  watch.onParsed("F1", false);
  EXPECT_EQ(started, 1);
}

TEST_F(StartDocumentWatchTest, ANetworkFailureIsLeftToTheErrorPage) {
  ASSERT_TRUE(watch.onRequest(request("1", "https://pos.example/app"), "S"));
  watch.onResponse({{"requestId", "1"}, {"responseErrorReason", "ConnectionRefused"}}, "S");
  watch.onParsed("F1", true);
  runTimers();
  EXPECT_TRUE(faults.empty());
  EXPECT_EQ(started, 0);
}

TEST(RetryAfter, ReadsSecondsAndDatesAndNothingElse) {
  const auto now = std::chrono::system_clock::from_time_t(1445412480);  // Wed, 21 Oct 2015 07:28:00 GMT
  struct Case {
    const char* value;
    const char* date;
    std::optional<seconds> wait;
  } cases[] = {
      {"120", "", seconds(120)},
      {" 7 ", "", seconds(7)},
      {"Wed, 21 Oct 2015 07:30:00 GMT", "", seconds(120)},
      {"Wed, 21 Oct 2015 07:30:00 GMT", "Wed, 21 Oct 2015 07:29:30 GMT", seconds(30)},
      {"Wed, 21 Oct 2015 07:00:00 GMT", "", seconds(0)},
      {"Thu, 29 Feb 2024 00:00:00 GMT", "Wed, 28 Feb 2024 23:59:59 GMT", seconds(1)},
      {"-5", "", std::nullopt},
      {"1.5", "", std::nullopt},
      {"", "", std::nullopt},
      {"99999999999999999999", "", std::nullopt},
      {"Wed, 21 Foo 2015 07:30:00 GMT", "", std::nullopt},
      {"Wed, 21 Oct 2015 25:30:00 GMT", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(readRetryAfter(c.value, c.date, now), c.wait);
  }
}

}  // namespace
}  // namespace palumeno::platform::engine
