#pragma once
// The bridge's ways into the window, over the platform: scripts into pages, and window commands.
// Both are used from worker threads and hop to the main thread for every touch of the window.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "bridge/page_link.hpp"
#include "bridge/window_control.hpp"
#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"
#include "services/dialog/dialog_commands.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno {

// Finds the window on the main thread (it may not exist yet, or any more).
using WindowLookup = std::function<platform::WebViewWindow*()>;

class WindowPageLink final : public bridge::PageLink {
 public:
  WindowPageLink(platform::EventLoop& loop, WindowLookup window) : loop_(loop), window_(std::move(window)) {}
  ~WindowPageLink() override = default;
  void runScript(const std::string& frameId, const std::string& script) override;

 private:
  platform::EventLoop& loop_;
  WindowLookup window_;
  // Answers given as the program ends (a dialog's wait ended) are posted to a loop that has stopped; should
  // that loop's context ever run again, they find the link gone and do nothing.
  LifetimeGuard whileAlive_;
};

class WindowControlLink final : public bridge::WindowControl {
 public:
  WindowControlLink(platform::EventLoop& loop, WindowLookup window, std::function<void()> closeWindow,
                    std::string title)
      : loop_(loop), window_(std::move(window)), close_(std::move(closeWindow)), title_(std::move(title)) {}
  Result<bridge::WindowStatus> status() override;
  Result<Unit> perform(bridge::WindowAction action) override;
  Result<Unit> setTitle(const std::string& title) override;

 private:
  template <typename T>
  Result<T> onMainThread(std::function<void(platform::WebViewWindow&, std::function<void(Result<T>)>)> task);

  platform::EventLoop& loop_;
  WindowLookup window_;
  std::function<void()> close_;
  std::mutex titleMutex_;
  std::string title_;
};

// The dialog service's way to the dialogs: each is shown on the main thread, modal to the window, while the
// calling worker waits for its answer. The program's end answers every open one as dismissed.
class WindowDialogLink final : public dialog::DialogAccess {
 public:
  WindowDialogLink(platform::EventLoop& loop, platform::Dialogs& dialogs, WindowLookup window)
      : loop_(loop), dialogs_(dialogs), window_(std::move(window)) {}
  std::optional<std::size_t> ask(platform::QuestionSpec question) override;
  std::optional<std::vector<std::string>> pickFiles(platform::FilePickerSpec picker) override;

 private:
  std::uintptr_t owner() const;

  platform::EventLoop& loop_;
  platform::Dialogs& dialogs_;
  WindowLookup window_;
};

}  // namespace palumeno
