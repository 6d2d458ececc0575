#pragma once
// The main thread's Windows message loop. Tasks reach it through a message-only window; delayed tasks are the
// window's timers. Modal loops (the system's dialogs) dispatch the same messages, so tasks run while a dialog is
// open, as they do on the other systems.
#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>

#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"

namespace palumeno::platform::windowsos {

class WindowsEventLoop final : public EventLoop {
 public:
  // Made on the thread that is to run it: the window that receives the tasks belongs to that thread.
  WindowsEventLoop();
  ~WindowsEventLoop() override;
  WindowsEventLoop(const WindowsEventLoop&) = delete;
  WindowsEventLoop& operator=(const WindowsEventLoop&) = delete;

  void post(std::function<void()> task) override;
  void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  // From any thread. A quit before run() ends the next run() at once.
  void quit(int status) override;
  bool onMainThread() const override;

 protected:
  int runUntilQuit() override;

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void runPosted();
  void runTimer(UINT_PTR id);

  HWND window_ = nullptr;
  DWORD ownerThread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> quitRequested_{false};
  std::atomic<int> status_{0};

  std::mutex postedMutex_;
  std::deque<std::function<void()>> posted_;
  bool wakePending_ = false;  // a wake message is on its way; under postedMutex_

  UINT_PTR nextTimer_ = 1;
  std::map<UINT_PTR, std::function<void()>> timers_;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::windowsos
