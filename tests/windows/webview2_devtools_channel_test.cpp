// The DevTools channel over WebView2, against a small fake of the COM surface it uses: the web view's two
// command calls and its event receivers. Every reply, failure and event the runtime can hand back is played here.
#include "platform/windows/webview2_devtools_channel.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/windows/webview2_uuids.hpp"
#include "platform/windows/wide_text.hpp"
#include "fake_webview2/fake_web_view.hpp"

namespace palumeno::platform::windowsos {
namespace {

using engine::DevToolsReply;
using engine::Json;
using namespace testing::fakes;

constexpr std::string_view kEvents[] = {"Target.attachedToTarget", "Runtime.bindingCalled", "Refused.event"};

struct Heard {
  std::string method, sessionId;
  Json params;
};

class WebView2DevToolsChannelTest : public ::testing::Test {
 protected:
  FakeWebView webView_;
  std::vector<Heard> heard_;
  std::unique_ptr<WebView2DevToolsChannel> channel_ = std::make_unique<WebView2DevToolsChannel>(
      &webView_, kEvents, [this](const std::string& method, const Json& params, const std::string& sessionId) {
        heard_.push_back({method, sessionId, params});
      });
  std::vector<DevToolsReply> replies_;
  void send(const std::string& method, Json params, const std::string& session = {}) {
    channel_->send(method, std::move(params), session,
                   [this](const DevToolsReply& reply) { replies_.push_back(reply); });
  }
};

TEST_F(WebView2DevToolsChannelTest, CommandsGoToTheBrowserOrTheirSessionAndRepliesFindTheirCommand) {
  send("Target.setAutoAttach", {{"autoAttach", true}, {"name", "K\xC3\xA4sse"}});
  send("Runtime.evaluate", {{"expression", "1+1"}}, "S1");
  ASSERT_EQ(webView_.calls.size(), 2u);
  EXPECT_EQ(webView_.calls[0].sessionId, "");
  EXPECT_EQ(webView_.calls[0].method, "Target.setAutoAttach");
  EXPECT_EQ(webView_.calls[0].params, (Json{{"autoAttach", true}, {"name", "K\xC3\xA4sse"}}));
  EXPECT_EQ(webView_.calls[1].sessionId, "S1");

  webView_.complete(1, S_OK, LR"({"result":{"type":"number","value":2}})");
  webView_.complete(0, S_OK, L"{}");
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_TRUE(replies_[0].ok);
  EXPECT_EQ(replies_[0].result, (Json{{"result", {{"type", "number"}, {"value", 2}}}}));
  EXPECT_TRUE(replies_[1].ok);
  EXPECT_EQ(replies_[1].result, Json::object());
}

TEST_F(WebView2DevToolsChannelTest, FailuresTheRuntimeReportsBecomeErrorReplies) {
  send("Fetch.continueRequest", Json::object());
  send("Nope.nothing", Json::object());
  send("Page.navigate", Json::object());
  send("Page.reload", Json::object());
  webView_.complete(0, E_FAIL, LR"({"code":-32602,"message":"Invalid InterceptionId."})");
  webView_.complete(1, E_FAIL, nullptr);
  webView_.complete(2, S_OK, L"[not json");
  webView_.complete(3, S_OK, L"[1,2]");
  ASSERT_EQ(replies_.size(), 4u);
  EXPECT_FALSE(replies_[0].ok);
  EXPECT_EQ(replies_[0].error, "Invalid InterceptionId.");
  EXPECT_FALSE(replies_[1].ok);
  EXPECT_EQ(replies_[1].error.rfind("the web view refused the command: ", 0), 0u) << replies_[1].error;
  for (int i : {2, 3}) {
    EXPECT_FALSE(replies_[i].ok) << i;
    EXPECT_EQ(replies_[i].error, "the web engine's reply is malformed") << i;
  }

  webView_.refuseWith = E_ACCESSDENIED;
  send("Page.enable", Json::object());
  ASSERT_EQ(replies_.size(), 5u);  // at once: no completion will come
  EXPECT_FALSE(replies_[4].ok);

  webView_.refuseWith = S_OK;
  webView_.sessions = false;  // a runtime without sessions
  send("Runtime.enable", Json::object(), "S2");
  ASSERT_EQ(replies_.size(), 6u);
  EXPECT_EQ(replies_[5].error, "this WebView2 runtime cannot address a session: update it");
}

TEST_F(WebView2DevToolsChannelTest, AnAbandonedSessionsCommandsAreAnsweredOnceAndTheRestWait) {
  send("Runtime.evaluate", Json::object(), "gone");
  send("Runtime.evaluate", Json::object(), "kept");
  channel_->abandon("gone");
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].error, "the session's target is gone");
  webView_.complete(0, S_OK, L"{}");  // the runtime answers after all: already answered
  EXPECT_EQ(replies_.size(), 1u);
  webView_.complete(1, S_OK, L"{}");
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_TRUE(replies_[1].ok);
}

TEST_F(WebView2DevToolsChannelTest, ClosedItAnswersEverythingAndLetsTheWebViewGo) {
  send("Page.enable", Json::object());
  EXPECT_EQ(webView_.references, 2u);
  EXPECT_EQ(webView_.receivers.at("Runtime.bindingCalled").handlers.size(), 1u);
  channel_->close("the web view's process failed");
  EXPECT_TRUE(channel_->closed());
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0].error, "the web view's process failed");
  send("Page.reload", Json::object());
  ASSERT_EQ(replies_.size(), 2u);
  EXPECT_EQ(replies_[1].error, "the web view's process failed");
  EXPECT_EQ(webView_.calls.size(), 1u);
  EXPECT_EQ(webView_.references, 1u);
  for (auto& [name, receiver] : webView_.receivers) EXPECT_TRUE(receiver.handlers.empty()) << name;
  webView_.complete(0, S_OK, L"{}");  // late: nobody hears it
  EXPECT_EQ(replies_.size(), 2u);
}

TEST_F(WebView2DevToolsChannelTest, EventsArriveWithTheirSessionFromEveryNameListened) {
  EXPECT_EQ(webView_.receivers.count("Refused.event"), 0u);  // refused: left out, the rest still heard
  FakeEventArgs attached(LR"({"sessionId":"S9","targetInfo":{"type":"iframe"}})", L"");
  FakeEventArgs binding(LR"({"name":"__palumenoHostPost","payload":"hi"})", L"S9");
  FakeEventArgs old(LR"({"name":"x"})", std::nullopt);
  FakeEventArgs broken(L"{not json", L"S9");
  webView_.fire("Target.attachedToTarget", attached);
  webView_.fire("Runtime.bindingCalled", binding);
  webView_.fire("Runtime.bindingCalled", old);
  webView_.fire("Runtime.bindingCalled", broken);
  ASSERT_EQ(heard_.size(), 4u);
  EXPECT_EQ(heard_[0].method, "Target.attachedToTarget");
  EXPECT_EQ(heard_[0].sessionId, "");
  EXPECT_EQ(heard_[0].params["targetInfo"]["type"], "iframe");
  EXPECT_EQ(heard_[1].sessionId, "S9");
  EXPECT_EQ(heard_[1].params["payload"], "hi");
  EXPECT_EQ(heard_[2].sessionId, "");
  EXPECT_EQ(heard_[3].params, Json::object());
}

TEST_F(WebView2DevToolsChannelTest, GoneItStopsListeningAndReleasesEverything) {
  send("Page.enable", Json::object());
  channel_.reset();
  EXPECT_EQ(webView_.references, 1u);
  for (auto& [name, receiver] : webView_.receivers) {
    EXPECT_TRUE(receiver.handlers.empty()) << name;
    EXPECT_EQ(receiver.references, 1u) << name;
  }
  webView_.complete(0, S_OK, L"{}");  // a completion after the channel is gone finds nothing
  EXPECT_TRUE(replies_.empty());
}

}  // namespace
}  // namespace palumeno::platform::windowsos
