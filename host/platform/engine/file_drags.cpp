#include "platform/engine/file_drags.hpp"

#include <algorithm>
#include <cmath>

namespace palumeno::platform::engine {
namespace {

using namespace std::chrono_literals;

// Where the host's world keeps a drop's File objects until the host has read their paths.
constexpr char kDroppedFiles[] = "globalThis.__palumenoDroppedFiles";
// The object group under which a drop's File objects are lent to the host.
constexpr char kDropObjects[] = "palumeno-drop";
// A drag that leaves one frame usually enters another at once; only a leave that nothing follows is one.
constexpr auto kDragLeaveGrace = 150ms;

}  // namespace

FileDrags::FileDrags(EventLoop& loop, DevToolsChannel& connection, bool enabled, const WindowEvents& events,
                     Wiring wiring)
    : loop_(loop), connection_(connection), enabled_(enabled), events_(events), wiring_(std::move(wiring)) {}

FileDrags::~FileDrags() = default;

void FileDrags::onReport(const Json& report, const std::string& sessionId, int contextId, bool top) {
  if (!enabled_ || !events_.fileDrag) return;
  std::string kind = report.value("drag", "");
  if (kind == "leave") {
    if (!dragInside_) return;
    unsigned generation = ++dragGeneration_;
    loop_.postDelayed(kDragLeaveGrace, whileAlive_([this, generation] {
                        if (wiring_.finished() || generation != dragGeneration_ || !dragInside_) return;
                        dragInside_ = false;
                        queueDrag(FileDrag{FileDrag::Kind::Leave, {}, 0, 0}, true);
                      }));
    return;
  }
  if (kind != "enter" && kind != "over" && kind != "drop") return;
  ++dragGeneration_;
  auto [x, y] = dragPosition(report, top);
  auto fill = [this](std::shared_ptr<QueuedDrag> queued) {
    return whileAlive_([this, queued](std::vector<std::string> paths) {
      queued->drag.paths = std::move(paths);
      queued->ready = true;
      flushDrags();
    });
  };
  if (kind == "drop") {
    dragInside_ = false;
    auto queued = queueDrag(FileDrag{FileDrag::Kind::Drop, {}, x, y}, false);
    readDroppedPaths(sessionId, contextId, report.value("id", 0LL), report.value("files", 0), fill(queued));
    return;
  }
  // Moving from one frame into another is no new drag for the web view.
  if (dragInside_) {
    queueDrag(FileDrag{FileDrag::Kind::Over, {}, x, y}, true);
    return;
  }
  dragInside_ = true;
  auto queued = queueDrag(FileDrag{FileDrag::Kind::Enter, {}, x, y}, false);
  // Until the drop the engine lends no page the dragged files, so their list comes from the drag source itself.
  wiring_.readDraggedFiles(fill(queued));
}

std::pair<int, int> FileDrags::dragPosition(const Json& report, bool top) const {
  double scale = report.value("dpr", 1.0);
  if (!(scale > 0)) scale = 1;
  const Json client = report.value("client", Json::array()), screen = report.value("screen", Json::array());
  if (top)
    return {static_cast<int>(std::lround(numberAt(client, 0) * scale)),
            static_cast<int>(std::lround(numberAt(client, 1) * scale))};
  // A framed document measures from the window's outer corner. Whatever frame the engine draws is taken as
  // even on the left, right and bottom, the rest of it on top, as a caption bar would be.
  double left = 0, above = 0;
  if (auto view = wiring_.view()) {
    left = std::max(0.0, view->outerWidth - view->innerWidth) / 2;
    above = std::max(0.0, view->outerHeight - view->innerHeight - left);
  }
  return {static_cast<int>(std::lround((numberAt(screen, 0) - left) * scale)),
          static_cast<int>(std::lround((numberAt(screen, 1) - above) * scale))};
}

void FileDrags::readDroppedPaths(const std::string& sessionId, int contextId, long long dropId, int count, Paths done) {
  if (count <= 0) return done({});
  std::string files = std::string(kDroppedFiles) + ".get(" + std::to_string(dropId) + ")";
  auto paths = std::make_shared<std::vector<std::string>>(count);
  auto left = std::make_shared<int>(count);
  auto finishOne = [this, paths, left, sessionId, contextId, dropId, done] {
    if (--*left > 0) return;
    connection_.send("Runtime.releaseObjectGroup", {{"objectGroup", kDropObjects}}, sessionId);
    connection_.send("Runtime.evaluate",
                     {{"expression", std::string(kDroppedFiles) + ".delete(" + std::to_string(dropId) + ")"},
                      {"contextId", contextId}},
                     sessionId);
    std::vector<std::string> found;
    for (auto& path : *paths)
      if (!path.empty()) found.push_back(std::move(path));
    done(std::move(found));
  };
  for (int i = 0; i < count; ++i) {
    Json params = {{"expression", files + "?.[" + std::to_string(i) + "]"},
                   {"contextId", contextId},
                   {"objectGroup", kDropObjects}};
    connection_.send("Runtime.evaluate", std::move(params), sessionId,
                     [this, sessionId, paths, i, finishOne](const DevToolsReply& reply) {
                       std::string objectId =
                           reply.ok ? reply.result.value("result", Json::object()).value("objectId", "") : "";
                       if (objectId.empty()) return finishOne();
                       connection_.send("DOM.getFileInfo", {{"objectId", objectId}}, sessionId,
                                        [paths, i, finishOne](const DevToolsReply& info) {
                                          if (info.ok) (*paths)[i] = info.result.value("path", "");
                                          finishOne();
                                        });
                     });
  }
}

std::shared_ptr<FileDrags::QueuedDrag> FileDrags::queueDrag(FileDrag drag, bool ready) {
  auto queued = std::make_shared<QueuedDrag>(QueuedDrag{std::move(drag), ready});
  dragQueue_.push_back(queued);
  if (ready) flushDrags();
  return queued;
}

void FileDrags::flushDrags() {
  while (!dragQueue_.empty() && dragQueue_.front()->ready) {
    FileDrag drag = std::move(dragQueue_.front()->drag);
    dragQueue_.pop_front();
    if (!wiring_.finished() && events_.fileDrag) events_.fileDrag(drag);
  }
}

}  // namespace palumeno::platform::engine
