#pragma once
// The engine's window as the host sees it: placed at start, its state told, the user's and the host's actions
// done on it, and its changes reported.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/event_loop.hpp"
#include "platform/linux/engine_protocol.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/engine/view_metrics.hpp"
#include "platform/web_view_window.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::linuxos {

class X11WindowGuard;

class WindowOperations {
 public:
  using Evaluate = std::function<void(const std::string& script, const std::string& frameId,
                                      std::function<void(Result<std::string>)> done)>;
  struct Wiring {
    // The window is closed, failed or ended: its events are over.
    std::function<bool()> finished;
    // The host cannot go on with the window.
    std::function<void(const std::string& reason)> fail;
    // Runs a script in the top document (see WebViewWindow::evaluate).
    Evaluate evaluate;
  };
  // `devTools`: whether developer tools may open for the web view.
  WindowOperations(EventLoop& loop, DevToolsChannel& connection, const engine::PageTarget& page,
                   const WindowSpec& window, bool devTools, const WindowEvents& events, Wiring wiring);
  ~WindowOperations();
  WindowOperations(const WindowOperations&) = delete;
  WindowOperations& operator=(const WindowOperations&) = delete;

  // The engine's window exists: the host takes hold of it over X11 (not when the engine is headless).
  void attach(pid_t enginePid);
  // The X11 side lets go of the window, before the engine is asked to close.
  void release();
  // Gives the window its place and smallest size, measured on the document it shows.
  void place(int attempt = 0);
  void setIcon(const std::string& iconPng);
  void setTitle(const std::string& title);
  std::uintptr_t nativeHandle() const;
  void status(std::function<void(Result<WindowStatus>)> done);
  void perform(WindowAction action, std::function<void(Result<Unit>)> done);
  // The files of the drag now in progress, as its source lists them; none without X11.
  void readDraggedFiles(std::function<void(std::vector<std::string>)> done);

  // What the top document's host world said of the web view's size, scale and theme.
  void onViewReport(const Json& report);
  const std::optional<engine::ViewMetrics>& view() const { return view_; }
  // The window is gone (its page detached, or X11 saw it end): said once.
  void reportDestroyed();

 private:
  void onWindowChange(const WindowChange& change);
  void toggleDevTools(std::function<void(Result<Unit>)> done);
  void bringToFront(std::function<void(Result<Unit>)> done);

  EventLoop& loop_;
  DevToolsChannel& connection_;
  const engine::PageTarget& page_;
  const WindowSpec& window_;
  bool devTools_;
  const WindowEvents& events_;
  Wiring wiring_;
  std::string title_;
  std::unique_ptr<X11WindowGuard> x11_;
  // What the top document last said of the web view, in its CSS pixels.
  std::optional<engine::ViewMetrics> view_;
  bool destroyedReported_ = false;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::linuxos
