#pragma once
#include <chrono>
#include <functional>

namespace palumeno::platform {

// The main thread's event loop. Everything that touches the window runs on it.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs until quit() and returns the status given to it.
  virtual int run() = 0;
  // Safe from any thread; the task runs on the main thread.
  virtual void post(std::function<void()> task) = 0;
  // Main thread only; a task posted with a delay.
  virtual void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual void quit(int status) = 0;
  // True on the thread that runs the loop, while it runs: work for the window can be done there directly.
  virtual bool onMainThread() const = 0;
};

}  // namespace palumeno::platform
