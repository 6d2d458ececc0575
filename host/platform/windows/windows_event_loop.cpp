#include "platform/windows/windows_event_loop.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace palumeno::platform::windowsos {
namespace {

constexpr wchar_t kClassName[] = L"PalumenoEventLoop";
// Posted tasks are waiting; one message stands for any number of them, so the thread's message queue (10,000
// messages at most) never fills up with tasks.
constexpr UINT kWakeMessage = WM_APP + 1;

void registerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window once it is made
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) {
      std::fprintf(stderr, "the event loop's window class could not be registered (os error %lu)\n", GetLastError());
      std::abort();
    }
  });
}

}  // namespace

WindowsEventLoop::WindowsEventLoop() : ownerThread_(GetCurrentThreadId()) {
  registerClass();
  window_ =
      CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) {
    std::fprintf(stderr, "the event loop's window could not be made (os error %lu)\n", GetLastError());
    std::abort();
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowsEventLoop::windowProcedure));
}

WindowsEventLoop::~WindowsEventLoop() {
  // The waits end before the window goes, so no worker is left waiting on a task that can no longer run.
  endWaits();
  for (const auto& timer : timers_) KillTimer(window_, timer.first);
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

LRESULT CALLBACK WindowsEventLoop::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* loop = reinterpret_cast<WindowsEventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (loop && message == kWakeMessage) {
    loop->runPosted();
    return 0;
  }
  if (loop && message == WM_TIMER) {
    loop->runTimer(static_cast<UINT_PTR>(wParam));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int WindowsEventLoop::runUntilQuit() {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (GetCurrentThreadId() != ownerThread_) {
    std::fprintf(stderr, "the event loop runs on another thread than the one that made it\n");
    std::abort();
  }
  running_ = true;
  MSG message;
  while (!quitRequested_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {  // WM_QUIT, from PostQuitMessage somewhere on this thread
      status_ = static_cast<int>(message.wParam);
      break;
    }
    if (got < 0) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
  quitRequested_ = false;
  return status_;
}

void WindowsEventLoop::post(std::function<void()> task) {
  bool wake;
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(task));
    wake = !wakePending_;
    wakePending_ = true;
  }
  if (wake) PostMessageW(window_, kWakeMessage, 0, 0);
}

void WindowsEventLoop::runPosted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(postedMutex_);
    tasks.swap(posted_);
    wakePending_ = false;
  }
  // Those posted meanwhile run on the next wake, after the messages that came before it.
  for (auto& task : tasks) task();
}

void WindowsEventLoop::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
  REQUIRE_MAIN_THREAD(mainThread_);
  const UINT_PTR id = nextTimer_++;
  const auto milliseconds = delay.count() < 0 ? 0 : delay.count();
  timers_.emplace(id, std::move(task));
  if (!SetTimer(window_, id, static_cast<UINT>(milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : milliseconds), nullptr)) {
    std::fprintf(stderr, "a timer could not be set (os error %lu)\n", GetLastError());
    std::abort();
  }
}

void WindowsEventLoop::runTimer(UINT_PTR id) {
  KillTimer(window_, id);
  auto found = timers_.find(id);
  if (found == timers_.end()) return;
  auto task = std::move(found->second);
  timers_.erase(found);
  task();
}

void WindowsEventLoop::quit(int status) {
  status_ = status;
  quitRequested_ = true;
  // Wakes GetMessageW; the message itself does nothing.
  PostMessageW(window_, WM_NULL, 0, 0);
}

bool WindowsEventLoop::onMainThread() const { return running_ && GetCurrentThreadId() == ownerThread_; }

}  // namespace palumeno::platform::windowsos
