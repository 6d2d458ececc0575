// The web view layer itself: what every frame gets, where posted texts come from, what never
// reaches the network, and what happens when the engine dies or hangs.
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine_harness.hpp"

namespace palumeno::testing {
namespace {

const std::string kHosted = "https://" + std::string(hostConfig().serviceHost) + "/app";

// A top page with a cross-site frame (its own renderer) and a same-site one.
const std::string kTopPage = R"(<!doctype html><html><head><title>top</title>
<script>window.seenByPage = { order: window.order ? window.order.slice() : null, hostWorld: typeof window.hostWorld };</script>
</head><body><iframe id="remote" src=")" +
                             kHosted + R"("></iframe><iframe id="local" srcdoc="<p>local</p>"></iframe></body></html>)";

platform::WebViewSpec probeSpec(const std::filesystem::path& profile) {
  platform::WebViewSpec webView;
  webView.profileDir = profile;
  webView.schemes.push_back({"app", [](HttpRequest request, const std::string&, platform::Responder respond) {
                               std::string body = request.url == "app://localhost/" ? kTopPage : "";
                               respond(HttpResponse{200, {{"Content-Type", "text/html"}}, body});
                             }});
  webView.documentScripts = {
      "window.order = ['first'];",
      std::string("window.order.push('second'); ") + platform::kHostPostFunction + "(location.href);",
  };
  // The host's own world shares the document but none of the page's globals.
  webView.isolatedScripts = {
      "window.hostWorld = true;"
      "addEventListener('DOMContentLoaded', () => { document.documentElement.dataset.hostWorld = 'ran'; });"};
  webView.startUrl = "http://app.localhost/";
  return webView;
}

class WebViewLayer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new HostedSite(std::string(hostConfig().serviceHost)); }
  static void TearDownTestSuite() { delete site_; }
  static HostedSite* site_;
  TempFolder data_;
};
HostedSite* WebViewLayer::site_ = nullptr;

TEST_F(WebViewLayer, EveryFrameGetsTheScriptsAndTheChannelAndIsToldApartByItsUrl) {
  WindowUnderTest window(testEngineOptions(site_), probeSpec(data_.path()));
  ASSERT_TRUE(window.waitForLoads(1));
  ASSERT_TRUE(window.waitForMessages(3));

  std::map<std::string, std::string> frameOfUrl;
  for (const auto& message : window.messages()) {
    EXPECT_EQ(message.text, message.sourceUrl) << "the engine reports the posting document's own URL";
    frameOfUrl[message.sourceUrl] = message.frameId;
  }
  ASSERT_EQ(frameOfUrl.count("http://app.localhost/"), 1u);
  ASSERT_EQ(frameOfUrl.count(kHosted), 1u) << "the cross-site frame has its own session, scripts and channel";
  ASSERT_EQ(frameOfUrl.count("about:srcdoc"), 1u);
  EXPECT_NE(frameOfUrl[kHosted], frameOfUrl["http://app.localhost/"]);

  auto seen = window.eval("window.seenByPage");
  ASSERT_TRUE(seen) << seen.error();
  EXPECT_EQ((*seen)["order"], nlohmann::json({"first", "second"})) << "scripts run in order, before the page's own";
  EXPECT_EQ((*seen)["hostWorld"], "undefined");

  // Scripts run in the frame they are aimed at.
  auto remote =
      window.eval("[location.href, window.order, document.documentElement.dataset.hostWorld]", frameOfUrl[kHosted]);
  ASSERT_TRUE(remote) << remote.error();
  EXPECT_EQ(*remote, nlohmann::json({kHosted, {"first", "second"}, "ran"}));
}

TEST_F(WebViewLayer, PrivateHostNamesNeverReachTheNetwork) {
  // A listener where the engine would connect if it resolved app.localhost itself.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ASSERT_EQ(listen(listener, 8), 0);
  std::string port = std::to_string(ntohs(address.sin_port));

  WindowUnderTest window(testEngineOptions(site_), probeSpec(data_.path()));
  ASSERT_TRUE(window.waitForLoads(1));
  // Another port is outside the interception, so only name resolution stands in the way.
  auto outcome = window.eval("fetch('http://app.localhost:" + port +
                             "/x', {mode: 'no-cors'}).then(() => 'answered', () => 'failed')");
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, "failed");
  pollfd waiting{listener, POLLIN, 0};
  EXPECT_EQ(poll(&waiting, 1, 500), 0) << "something connected to the loopback listener";
  close(listener);
}

TEST_F(WebViewLayer, AHungEngineEndsTheWindowInsteadOfHangingTheHost) {
  auto options = testEngineOptions(site_);
  options.hangTimeout = 3s;
  WindowUnderTest window(options, probeSpec(data_.path()));
  ASSERT_TRUE(window.waitForLoads(1));
  pid_t engine = window.enginePid();
  ASSERT_GT(engine, 0);
  kill(engine, SIGSTOP);
  auto status = window.waitForExit(20s);
  kill(engine, SIGCONT);
  ASSERT_TRUE(status) << "the window never gave up on the stopped engine";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(window.failure().value_or(""), "the web engine stopped responding");
}

class Program : public WebViewLayer {};

// In its frame the hosted application is a third-party site, so the engine keeps its storage and
// its (partitioned) cookies under the app origin, which is the same on every run.
TEST_F(Program, WhatTheHostedApplicationKeepsSurvivesARestart) {
  {
    HostUnderTest host(site_, data_.path());
    ASSERT_TRUE(host.waitForLoads(1));
    auto frame = host.frameWithUrl(kHosted);
    ASSERT_TRUE(frame);
    auto stored = host.eval(
        "localStorage.setItem('till', 'seven');"
        "document.cookie = 'session=kept; max-age=3600; Secure; SameSite=None; Partitioned'; document.cookie",
        *frame);
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored, "session=kept");
    EXPECT_EQ(host.stop(), 0);
  }
  HostUnderTest again(site_, data_.path());
  ASSERT_TRUE(again.waitForLoads(1));
  auto frame = again.frameWithUrl(kHosted);
  ASSERT_TRUE(frame);
  auto kept = again.eval("[localStorage.getItem('till'), document.cookie]", *frame);
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(*kept, nlohmann::json({"seven", "session=kept"}));
}

}  // namespace
}  // namespace palumeno::testing
