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
};

}  // namespace palumeno::platform
