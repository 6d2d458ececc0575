// The window is the till's: no frame closes it, moves it or resizes it, with the window's own functions, its
// top's, or pristine copies taken from a frame it builds, with or without the cashier's click. Each attempt runs
// in the real framed service; afterwards the window has the same place and size and the shell page still answers.
// The desktop registration runs these with the engine shown on an X display, where an app window honours more.
#include <gtest/gtest.h>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

const char* const kAttempts[] = {
    "window.close()",
    "top.close()",
    "parent.close()",
    // Functions no guard of ours has touched, from a frame of the service's own making.
    "(() => { const f = document.createElement('iframe'); document.body.append(f);"
    " f.contentWindow.close.call(top); f.contentWindow.close(); })()",
    "moveTo(0, 0)",
    "moveBy(120, 90)",
    "resizeTo(320, 240)",
    "resizeBy(-300, -200)",
    "top.moveTo(0, 0)",
    "top.resizeTo(320, 240)",
    "(() => { const f = document.createElement('iframe'); document.body.append(f);"
    " f.contentWindow.moveTo.call(top, 0, 0); f.contentWindow.resizeTo(320, 240); })()",
};

const std::string kBounds = "[screenX, screenY, outerWidth, outerHeight]";

using TillWindow = FramedServiceTest;

TEST_F(TillWindow, NoFrameClosesMovesOrResizesTheWindow) {
  auto before = host_->eval(kBounds);
  ASSERT_TRUE(before) << before.error();
  for (bool clicked : {false, true}) {
    for (const char* attempt : kAttempts) {
      SCOPED_TRACE(std::string(attempt) + (clicked ? " on a click" : ""));
      // The attempt's own outcome does not matter (most throw); only what became of the window.
      (void)host_->commandInFrame(
          framed_, "Runtime.evaluate",
          {{"expression", std::string("try { ") + attempt + " } catch (e) {}"}, {"userGesture", clicked}}, 5s);
      // A close or a move would have reached the engine's window by the time the shell answers this.
      ASSERT_TRUE(host_->eval("new Promise((r) => setTimeout(() => r(true), 300))")) << "the till went away";
      auto after = host_->eval(kBounds);
      ASSERT_TRUE(after) << after.error();
      EXPECT_EQ(*after, *before);
    }
  }
  auto service = host_->eval("document.getElementById('where').textContent", framed_);
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ(*service, "start");
}

}  // namespace
}  // namespace palumeno::testing
