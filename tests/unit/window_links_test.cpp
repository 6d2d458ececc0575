// Workers waiting on the window never hold up the program's end.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "app/window_links.hpp"

namespace palumeno {
namespace {

using namespace std::chrono_literals;

// A loop that has stopped: what is posted to it never runs.
class StoppedLoop final : public platform::EventLoop {
 public:
  int runUntilQuit() override { return 0; }
  void post(std::function<void()>) override {}
  void postDelayed(std::chrono::milliseconds, std::function<void()>) override {}
  void quit(int) override {}
  bool onMainThread() const override { return false; }
};

TEST(WindowControlLink, WaitingCallsEndAtOnceWhenTheProgramStops) {
  StoppedLoop loop;
  WindowControlLink link(
      loop, [] { return nullptr; }, [] {}, "Palumeno");
  auto waiting = std::async(std::launch::async, [&] { return link.status(); });
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "the call did not wait for the window";
  auto stopped = std::chrono::steady_clock::now();
  loop.endWaits();
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready) << "a waiting call held up the end";
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
  auto status = waiting.get();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "the window is gone");
  auto later = link.setTitle("x");
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), "the window is gone");
}

}  // namespace
}  // namespace palumeno
