// The hosted application keeps its renderer busy for longer than the host waits for an answer (a long report, a
// slow synchronous call). It is not ended: the shell page covers it with its notice, and it keeps its state when
// it answers again; it is loaded again only when the cashier asks or after its grace period. The busy loops run
// in the framed page's real renderer, while the shell page's own renderer shows the notice.
#include <gtest/gtest.h>

#include <thread>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

const std::string kNoticeShown = "document.getElementById('busy').classList.contains('visible')";

class BusyFrame : public FramedServiceTest {
 protected:
  void start(std::chrono::milliseconds grace) {
    auto options = testEngineOptions(site_);
    options.rendererHangTimeout = 2s;
    options.busyFrameGrace = grace;
    host_ = std::make_unique<HostUnderTest>(site_, data_.path(), permissionTable(), std::vector<Plugin>{}, hostConfig(),
                                            nullptr, options);
    findFramedService();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(host_->eval("window.openSale = 'scontrino 42'", framed_));
    ASSERT_TRUE(host_->eval("window.shellMarker = true"));
  }
  void SetUp() override {}

  // Keeps the framed page's renderer busy, for ever when `seconds` is 0; not awaited, as the script holds it.
  void busyFor(int seconds) {
    std::string loop =
        seconds ? "const end = Date.now() + " + std::to_string(seconds * 1000) + "; while (Date.now() < end) {}"
                : "for (;;) {}";
    (void)host_->commandInFrame(framed_, "Runtime.evaluate", {{"expression", "setTimeout(() => { " + loop + " }, 0)"}},
                                2s);
  }
  void click(const std::string& testId) {
    auto clicked = host_->eval("document.querySelector('[data-testid=\"" + testId + "\"]').click()");
    ASSERT_TRUE(clicked) << clicked.error();
  }
  void expectNoticeWithBothAnswers() {
    ASSERT_TRUE(host_->waitUntil(kNoticeShown, 15s)) << "the shell page shows no notice over the busy frame";
    auto texts = host_->eval("[...document.querySelectorAll('#busy h1, #busy button')].map(e => e.textContent.trim())");
    ASSERT_TRUE(texts) << texts.error();
    EXPECT_EQ(*texts, nlohmann::json({"L'applicazione non risponde", "Attendi", "Ricarica"}));
  }
  // The framed service's start page, loaded anew: what the old document held is gone.
  void expectFrameLoadedAgain() {
    auto again = host_->frameWithUrl(kServiceStartAddress, 20s);
    ASSERT_TRUE(again);
    EXPECT_TRUE(
        host_->waitUntil("document.getElementById('where')?.textContent === 'start' && !window.openSale", 20s, *again));
    EXPECT_TRUE(host_->waitUntil("!" + kNoticeShown, 10s)) << "the notice stayed over the loaded frame";
    expectShellKept();
  }
  void expectShellKept() {
    auto shell = host_->eval("window.shellMarker === true");
    ASSERT_TRUE(shell) << shell.error();
    EXPECT_EQ(*shell, true) << "the shell page was loaded again";
  }
};

TEST_F(BusyFrame, AFramedPageThatAnswersAgainKeepsItsStateAndTheNoticeGoes) {
  start(60s);
  ::testing::internal::CaptureStderr();
  busyFor(8);
  expectNoticeWithBothAnswers();
  EXPECT_TRUE(host_->waitUntil("!" + kNoticeShown, 20s)) << "the notice stayed after the page answered";
  auto sale = host_->eval("window.openSale", framed_);
  ASSERT_TRUE(sale) << sale.error();
  EXPECT_EQ(*sale, "scontrino 42") << "the busy page was loaded again";
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("stopped responding; it is given time"), std::string::npos) << said;
  EXPECT_EQ(said.find("loaded again"), std::string::npos) << said;
  expectShellKept();
}

TEST_F(BusyFrame, RicaricaLoadsTheBusyFrameAgainAndOnlyTheShellMayAskForIt) {
  start(60s);
  auto refused = host_->eval(
      "window.__BRIDGE__.core.invoke('plugin:frame|reload_busy').then(() => 'done', e => String(e))", framed_);
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, "Command plugin:frame|reload_busy not allowed by ACL");
  busyFor(0);
  expectNoticeWithBothAnswers();
  click("busy-reload-btn");
  expectFrameLoadedAgain();
}

TEST_F(BusyFrame, AFrameWithoutAnAnswerForItsGraceIsLoadedAgainByItself) {
  start(3s);
  busyFor(0);
  expectNoticeWithBothAnswers();
  expectFrameLoadedAgain();
}

// Attendi gives the page a whole grace period from the click: the page below ends its work after the grace would
// have ended had it counted from the notice, and before it ends counting from the click.
TEST_F(BusyFrame, AttendiHidesTheNoticeAndGivesAWholeGraceMore) {
  start(8s);
  busyFor(14);
  expectNoticeWithBothAnswers();
  std::this_thread::sleep_for(6s);
  click("busy-wait-btn");
  auto hidden = host_->eval(kNoticeShown);
  ASSERT_TRUE(hidden) << hidden.error();
  EXPECT_EQ(*hidden, false);
  EXPECT_TRUE(host_->waitUntil("window.openSale === 'scontrino 42'", 20s, framed_));
  EXPECT_FALSE(host_->waitUntil(kNoticeShown, 1s)) << "the notice came back";
}

}  // namespace
}  // namespace palumeno::testing
