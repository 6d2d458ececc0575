// The shell page in the real engine: splash, offline notice, the framed hosted application.
#include <gtest/gtest.h>

#include "engine_harness.hpp"

namespace palumeno::testing {
namespace {

// Uses the same host name that the shared HostedSite is created with, so the address the tests
// look for in the frame is one this site stands for.
const std::string kStartAddress = "https://" + std::string(hostConfig().serviceHost) + "/app";

// gtest builds a new fixture for each test, so every test starts its own host on its own data
// folder, while the one HostedSite serves the whole suite and outlives each host.
class ShellPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new HostedSite(std::string(hostConfig().serviceHost)); }
  static void TearDownTestSuite() { delete site_; }

  void SetUp() override {
    host_ = std::make_unique<HostUnderTest>(site_, data_.path());
    ASSERT_TRUE(host_->waitForLoads(1)) << "the shell page never loaded";
  }

  // Reads the computed style rather than the class, so it tells what is really displayed. It looks
  // once without waiting, and a script that fails counts as not shown.
  bool noticeShown() {
    auto shown =
        host_->eval("getComputedStyle(document.querySelector('[data-testid=offline-overlay]')).display !== 'none'");
    return shown && *shown == true;
  }

  static HostedSite* site_;
  // Declared before host_ and so destroyed after it: the folder object outlives the host that was
  // given its path.
  TempFolder data_;
  std::unique_ptr<HostUnderTest> host_;
};
HostedSite* ShellPage::site_ = nullptr;

TEST_F(ShellPage, LoadsFromTheAppOriginAndFramesTheHostedApplication) {
  EXPECT_EQ(host_->loadedUrls().front(), "http://app.localhost/");
  auto page = host_->eval(
      "({origin: location.origin, title: document.title, lang: document.documentElement.lang,"
      " frame: document.querySelector('[data-testid=palumeno-shell-iframe]').src})");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ((*page)["origin"], "http://app.localhost");
  EXPECT_EQ((*page)["title"], "Palumeno");
  EXPECT_EQ((*page)["lang"], "it");
  EXPECT_EQ((*page)["frame"], kStartAddress);
  // The src attribute above only says what was asked for; finding the frame and its text shows
  // that the document really loaded.
  auto frame = host_->frameWithUrl(kStartAddress);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 10s, *frame));
}

TEST_F(ShellPage, SplashCoversTheStartAndIsGoneAfterItsFade) {
  auto atStart = host_->eval("!!document.querySelector('[data-testid=splash]')");
  ASSERT_TRUE(atStart);
  EXPECT_EQ(*atStart, true);
  // 1500 ms shown, 600 ms fade, removed at 2200 ms: allow the engine its scheduling slack.
  EXPECT_TRUE(host_->waitUntil("document.querySelector('[data-testid=splash]') === null", 6s));
  // Read only once the splash is gone, on a clock that starts with the page's own navigation. A
  // removal at 2200 ms noticed at 2350 passes; one noticed at 1900 was too early.
  auto elapsed = host_->eval("performance.now()");
  ASSERT_TRUE(elapsed);
  EXPECT_GE(elapsed->get<double>(), 2200.0);
}

TEST_F(ShellPage, OfflineShowsTheNoticeAndOnlineRestartsTheFrameAtItsStartAddress) {
  auto frame = host_->frameWithUrl(kStartAddress);
  ASSERT_TRUE(frame);
  ASSERT_FALSE(noticeShown());

  // The user has moved on inside the hosted application when the network goes.
  auto moved = host_->eval("location.href = '/app/other'; true", *frame);
  ASSERT_TRUE(moved) << moved.error();
  // The frame must have left the start address first, or finding it there after the network
  // returns would prove nothing.
  ASSERT_TRUE(host_->frameWithUrl(kStartAddress + "/other"));

  host_->setOffline(true);
  // Waits for the class to change first, because noticeShown() does not wait.
  EXPECT_TRUE(host_->waitUntil("document.getElementById('offline').classList.contains('visible')"));
  EXPECT_TRUE(noticeShown());

  host_->setOffline(false);
  EXPECT_TRUE(host_->waitUntil("!document.getElementById('offline').classList.contains('visible')"));
  EXPECT_FALSE(noticeShown());
  auto back = host_->frameWithUrl(kStartAddress);
  ASSERT_TRUE(back);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 10s, *back));
}

TEST_F(ShellPage, RetryWhileOfflineReloadsThePageAndKeepsTheNotice) {
  host_->setOffline(true);
  ASSERT_TRUE(host_->waitUntil("document.getElementById('offline').classList.contains('visible')"));
  ASSERT_TRUE(host_->eval("document.querySelector('[data-testid=retry-btn]').click(); true"));
  // Loads are counted from the host's start: SetUp saw the first, so the second is the reload.
  ASSERT_TRUE(host_->waitForLoads(2)) << "Riprova did not reload the page";
  // While the page reloads the element may not exist yet; the comparison is then undefined ===
  // true, which is false, and the wait goes on.
  EXPECT_TRUE(host_->waitUntil("document.getElementById('offline')?.classList.contains('visible') === true"));
  auto splash = host_->eval("!!document.querySelector('[data-testid=splash]') && !navigator.onLine");
  ASSERT_TRUE(splash);
  EXPECT_EQ(*splash, true) << "the reloaded page starts with its splash, still offline";
}

TEST_F(ShellPage, HostedApplicationSeesTheAppOriginAsReferrer) {
  auto frame = host_->frameWithUrl(kStartAddress);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(host_->waitUntil("document.readyState === 'complete'", 10s, *frame));
  auto referrer = host_->eval("document.referrer", *frame);
  ASSERT_TRUE(referrer);
  EXPECT_EQ(*referrer, "http://app.localhost/");
  // Without this flag the loop would pass even if no request for /app had been recorded.
  bool seen = false;
  for (const auto& request : site_->requests())
    if (request["path"] == "/app") {
      EXPECT_EQ(request["referer"], "http://app.localhost/");
      seen = true;
    }
  EXPECT_TRUE(seen);
}

TEST_F(ShellPage, EveryAssetAnswerNamesOnlyTheAppOrigin) {
  auto answers = host_->eval(R"((async () => {
    const out = {};
    for (const path of ['/', '/index.html', '/splash', '/brand-logo.png', '/icon.png', '/missing.css']) {
      for (const method of ['GET', 'POST']) {
        const r = await fetch(path, {method});
        out[method + ' ' + path] = [r.status, r.headers.get('access-control-allow-origin'), r.headers.get('content-type')];
      }
    }
    return out;
  })())");
  ASSERT_TRUE(answers) << answers.error();
  // Six paths with two methods each make 12 keys, such as "POST /splash".
  ASSERT_EQ(answers->size(), 12u);
  for (const auto& [request, answer] : answers->items()) {
    EXPECT_EQ(answer[0], 200) << request;
    EXPECT_EQ(answer[1], "http://app.localhost") << request;
  }
  EXPECT_EQ((*answers)["GET /icon.png"][2], "image/png");
  // A path with no asset still answers 200, as the loop checked, but with HTML instead of a
  // stylesheet.
  EXPECT_EQ((*answers)["GET /missing.css"][2], "text/html");

  // The hosted application cannot read the host's pages: the answer names another origin.
  auto frame = host_->frameWithUrl(kStartAddress);
  ASSERT_TRUE(frame);
  // A readable answer would give "read 200"; the engine rejects the cross-origin fetch, so the
  // second handler gives "refused".
  auto fromRemote =
      host_->eval("fetch('http://app.localhost/index.html').then(r => 'read ' + r.status, e => 'refused')", *frame);
  ASSERT_TRUE(fromRemote) << fromRemote.error();
  EXPECT_EQ(*fromRemote, "refused");
}

}  // namespace
}  // namespace palumeno::testing
