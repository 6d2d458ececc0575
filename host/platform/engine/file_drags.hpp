#pragma once
// File drags over the web view, as the host's own world in each frame reports them: put in order, placed on
// the web view, and given the paths of their files before they go to the host.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_loop.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/view_metrics.hpp"
#include "platform/web_view_window.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

class FileDrags {
 public:
  using Paths = std::function<void(std::vector<std::string>)>;
  struct Wiring {
    // The window is closed, failed or ended: no more drags go out.
    std::function<bool()> finished;
    // What the top document last said of the web view, if it has said anything.
    std::function<std::optional<ViewMetrics>()> view;
    // The files of the drag now in progress, as its source lists them.
    std::function<void(Paths)> readDraggedFiles;
  };
  // `enabled`: whether the window takes drops over; `events.fileDrag` hears of the drags.
  FileDrags(EventLoop& loop, DevToolsChannel& connection, bool enabled, const WindowEvents& events, Wiring wiring);
  ~FileDrags();
  FileDrags(const FileDrags&) = delete;
  FileDrags& operator=(const FileDrags&) = delete;

  // A drag report of the host's world in a frame's document (the top one's when `top`).
  void onReport(const Json& report, const std::string& sessionId, int contextId, bool top);

 private:
  // Drags go out in the order they happened, though their paths come in later.
  struct QueuedDrag {
    FileDrag drag;
    bool ready = false;
  };
  std::shared_ptr<QueuedDrag> queueDrag(FileDrag drag, bool ready);
  void flushDrags();
  std::pair<int, int> dragPosition(const Json& report, bool top) const;
  void readDroppedPaths(const std::string& sessionId, int contextId, long long dropId, int count, Paths done);

  EventLoop& loop_;
  DevToolsChannel& connection_;
  bool enabled_;
  const WindowEvents& events_;
  Wiring wiring_;
  std::deque<std::shared_ptr<QueuedDrag>> dragQueue_;
  bool dragInside_ = false;
  unsigned dragGeneration_ = 0;  // a leave waits a moment; anything newer cancels it
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
