// The cashier's close, as the window manager sends it, once the cashier has used the till: the pages hear
// host://close-requested and the window closes, whatever a page's own beforeunload says. A document that leaves (the
// shell's reload, the framed service moving on, a frame that tries to move the top) is no close: the till stays.
//
// The close needs the engine's window on an X display: the desktop registration runs it under Xvfb
// (desktop.till_window); elsewhere it is skipped. The leaving cases run everywhere.
#include <gtest/gtest.h>

#include <thread>

#include "framed_service_test_base.hpp"
#include "x_display.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

class TillWindowClose : public FramedServiceTest {
 protected:
  // The shell page keeps what it hears in its storage, which outlives the window.
  void listenForClose() {
    auto listening = host_->eval(
        "(async () => { const {listen, HostEvent} = window.__BRIDGE__.event; await "
        "listen(HostEvent.WINDOW_CLOSE_REQUESTED, () => "
        "localStorage.setItem('close-heard', String(Number(localStorage.getItem('close-heard') || 0) + 1))); "
        "return true; })()");
    ASSERT_TRUE(listening) << listening.error();
  }
  // The framed service asks before it is left, as a page with unsaved work does, and has had the cashier's click.
  void serviceAsksBeforeLeaving() {
    auto armed = host_->commandInFrame(
        framed_, "Runtime.evaluate",
        {{"expression",
          "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'sale open'; }); true"},
         {"userGesture", true}});
    ASSERT_TRUE(armed) << armed.error();
  }
  // The cashier clicks in the framed service, which counts as use of the shell page around it too.
  void cashierClicks() {
    ASSERT_TRUE(host_->waitUntil("!document.getElementById('splash')", 10s));
    for (const char* type : {"mousePressed", "mouseReleased"}) {
      auto sent = host_->command(
          "Input.dispatchMouseEvent",
          {{"type", type}, {"x", 400}, {"y", 300}, {"button", "left"}, {"buttons", 1}, {"clickCount", 1}});
      ASSERT_TRUE(sent) << sent.error();
    }
    ASSERT_TRUE(host_->waitUntil("navigator.userActivation.hasBeenActive", 5s)) << "the click did not reach the till";
  }
  json heard() {
    auto value = host_->eval("localStorage.getItem('close-heard')");
    return value ? *value : json("unreadable: " + value.error());
  }
};

TEST_F(TillWindowClose, TheCloseIsHeardAndThenTheWindowCloses) {
  if (!engineOnDisplay()) GTEST_SKIP() << "needs the engine shown on an X display; desktop.till_window runs this";
  ASSERT_NO_FATAL_FAILURE(listenForClose());
  ASSERT_NO_FATAL_FAILURE(serviceAsksBeforeLeaving());
  ASSERT_NO_FATAL_FAILURE(cashierClicks());
  std::string found = xdotoolOutput({"search", "--onlyvisible", "--class", "palumeno"});
  ASSERT_FALSE(found.empty()) << "the program's window is not to be found";
  ASSERT_TRUE(sendDeleteWindow(found.substr(0, found.find('\n'))));
  auto status = host_->waitForExit(20s);
  ASSERT_TRUE(status) << "the window stayed open";
  EXPECT_EQ(*status, 0);
  // The next start finds what the shell page did when it heard the close, once.
  ASSERT_NO_FATAL_FAILURE(restartWithWindow([](WindowSpec&) {}));
  EXPECT_EQ(heard(), "1");
}

TEST_F(TillWindowClose, ADocumentThatLeavesIsNoClose) {
  ASSERT_NO_FATAL_FAILURE(listenForClose());
  ASSERT_NO_FATAL_FAILURE(serviceAsksBeforeLeaving());
  ASSERT_NO_FATAL_FAILURE(cashierClicks());
  // The framed service moves on by itself, after asking.
  auto moved = host_->commandInFrame(
      framed_, "Runtime.evaluate",
      {{"expression", "location.href = '" + kServiceStartAddress + "/other'; true"}, {"userGesture", true}});
  ASSERT_TRUE(moved) << moved.error();
  ASSERT_TRUE(host_->frameWithUrl(kServiceStartAddress + "/other", 10s)) << "the framed service did not move on";
  // It tries to take the top document elsewhere on a click, also to addresses that no request brings; the top
  // stays the shell page, or comes back to it. Each move asks the top document from another process than the one
  // that announces it. The shell page is used again each time, so that the engine asks it.
  for (const std::string attempt :
       {"top.location.href = 'https://example.test/'", "top.location = 'about:blank'",
        "top.location = URL.createObjectURL(new Blob(['<h1>gone</h1>'], {type: 'text/html'}))"}) {
    auto frame = host_->frameWithUrl(kServiceStartAddress, 30s);
    ASSERT_TRUE(frame) << attempt << ": the framed service is gone";
    ASSERT_NO_FATAL_FAILURE(cashierClicks());
    (void)host_->commandInFrame(*frame, "Runtime.evaluate", {{"expression", attempt + "; true"}, {"userGesture", true}},
                                5s);
    std::this_thread::sleep_for(1500ms);
    ASSERT_FALSE(host_->waitForExit(0ms)) << attempt << ": the till closed";
    ASSERT_TRUE(host_->waitUntil("!!window.__BRIDGE__", 10s)) << attempt << ": the shell page did not come back";
  }
  // The shell page reloads itself, as it does to start over.
  ASSERT_NO_FATAL_FAILURE(cashierClicks());
  ASSERT_TRUE(host_->eval("window.before = true; setTimeout(() => location.reload(), 0); true"));
  ASSERT_TRUE(host_->waitUntil("!window.before && !!window.__BRIDGE__", 20s)) << "the shell page did not load again";
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(host_->waitForExit(0ms)) << "the till closed";
  EXPECT_EQ(heard(), nullptr) << "a document that left was taken for a close";
}

}  // namespace
}  // namespace palumeno::testing
