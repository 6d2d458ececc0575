#pragma once
// The bridge's ways into the window, over the platform: scripts into pages, and window commands.
// Both are used from worker threads and hop to the main thread for every touch of the window.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "bridge/page_link.hpp"
#include "bridge/window_control.hpp"
#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno {

// Finds the window on the main thread (it may not exist yet, or any more).
using WindowLookup = std::function<platform::WebViewWindow*()>;

class WindowPageLink final : public bridge::PageLink {
 public:
  WindowPageLink(platform::EventLoop& loop, WindowLookup window) : loop_(loop), window_(std::move(window)) {}
  void runScript(const std::string& frameId, const std::string& script) override;

 private:
  platform::EventLoop& loop_;
  WindowLookup window_;
};

class WindowControlLink final : public bridge::WindowControl {
 public:
  WindowControlLink(platform::EventLoop& loop, WindowLookup window, std::function<void()> closeWindow, std::string title)
      : loop_(loop), window_(std::move(window)), close_(std::move(closeWindow)), title_(std::move(title)) {}
  Result<bridge::WindowStatus> status() override;
  Result<Unit> perform(bridge::WindowAction action) override;
  Result<Unit> setTitle(const std::string& title) override;
  // The loop has stopped: every call waiting for the window is answered "the window is gone" now, and so is
  // every later one, so that no worker holds up the program's end.
  void shutDown();

 private:
  template <typename T>
  Result<T> onMainThread(std::function<void(platform::WebViewWindow&, std::function<void(Result<T>)>)> task);

  platform::EventLoop& loop_;
  WindowLookup window_;
  std::function<void()> close_;
  std::mutex titleMutex_;
  std::string title_;
  std::mutex pendingMutex_;
  bool shutDown_ = false;
  std::uint64_t nextPending_ = 0;
  std::map<std::uint64_t, std::function<void()>> cancels_;
};

}  // namespace palumeno
