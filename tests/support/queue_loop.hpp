#pragma once
// An event loop that runs posted tasks only when the test asks, on the test's own thread.
#include <deque>
#include <functional>

#include "platform/event_loop.hpp"

namespace palumeno::platform::engine {

class QueueLoop final : public EventLoop {
 public:
  void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  void postDelayed(std::chrono::milliseconds, std::function<void()> task) override { post(std::move(task)); }
  void quit(int) override {}
  bool onMainThread() const override { return true; }
  std::deque<std::function<void()>> tasks;

 protected:
  int runUntilQuit() override { return 0; }
};

}  // namespace palumeno::platform::engine
