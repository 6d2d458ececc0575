#pragma once
// A main loop for the dialog tests: the test's thread pumps its messages, as the program's loop does, and runs
// the tasks posted to it between them.
#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "platform/event_loop.hpp"

namespace palumeno::testing {

class ThreadMessageLoop final : public platform::EventLoop {
 public:
  ThreadMessageLoop() : thread_(GetCurrentThreadId()) {
    MSG message;
    PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the thread's queue exists from now on
  }
  ~ThreadMessageLoop() override { endWaits(); }
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    PostThreadMessageW(thread_, kWake, 0, 0);
  }
  void postDelayed(std::chrono::milliseconds, std::function<void()> task) override { post(std::move(task)); }
  void quit(int status) override { PostThreadMessageW(thread_, WM_QUIT, static_cast<WPARAM>(status), 0); }
  bool onMainThread() const override { return GetCurrentThreadId() == thread_; }

 protected:
  int runUntilQuit() override {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (message.hwnd == nullptr && message.message == kWake) {
        runTasks();
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
  }

 private:
  static constexpr UINT kWake = WM_APP + 1;
  void runTasks() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(tasks_);
    }
    for (auto& task : now) task();
  }
  DWORD thread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace palumeno::testing
