#include "platform/engine/engine_host.hpp"

#include "platform/engine/session_setup.hpp"
#include "support/url.hpp"

namespace palumeno::platform::engine {

EngineHost::EngineHost(EventLoop& loop, DevToolsChannel& channel, const WebViewSpec& webView,
                       const WindowEvents& events, Settings settings, Wiring wiring)
    : channel_(channel), webView_(webView), events_(events), settings_(settings), wiring_(std::move(wiring)) {
  auto done = [this] { return finished(); };
  schemes_ = std::make_unique<SchemeInterception>(loop, channel, page_, webView, done);
  if (settings_.drivesBrowser) {
    closes_ = std::make_unique<CloseRequests>(
        loop, channel, page_, CloseRequests::Wiring{.requested = [this] {
          if (!finished() && events_.windowChanged)
            events_.windowChanged(WindowChange{.kind = WindowChange::Kind::CloseRequested});
        }});
    targets_ = std::make_unique<EngineTargets>(channel, page_, webView);
  }
  pageDocuments_ = std::make_unique<PageDocuments>(
      loop, channel, documents_, *schemes_, page_, webView, events,
      PageDocuments::Wiring{
          .started = [this] { return started_; },
          .navigated =
              [this](const std::string& frameId) {
                if (closes_) closes_->onNavigated(frameId);
              },
          .hostReport = [this](const Json& report, const std::string& frameId, const std::string& sessionId,
                               int contextId) { onHostWorldReport(report, frameId, sessionId, contextId); }});
  stuck_ = std::make_unique<StuckPages>(
      loop, channel, documents_, webView.patientOrigins, events, settings_.limits,
      StuckPages::Wiring{.finished = done,
                         .browserHung = [this] { wiring_.fail("the web engine stopped responding"); },
                         .ended = wiring_.rendererEnded});
  fieldMenus_ = std::make_unique<FieldMenus>(channel, page_, wiring_.showFieldMenu);
  if (settings_.dragDrop)
    drags_ = std::make_unique<FileDrags>(
        loop, channel, true, events,
        FileDrags::Wiring{.finished = done, .view = wiring_.view, .readDraggedFiles = wiring_.readDraggedFiles});
}

EngineHost::~EngineHost() = default;

void EngineHost::pageFound(const std::string& targetId) { page_.targetId = targetId; }

void EngineHost::pageAttached(const std::string& sessionId, std::function<void()> started) {
  page_.sessionId = sessionId;
  documents_.pageAttached(sessionId, page_.targetId);
  auto load = [this, started = std::move(started)] {
    if (finished()) return;
    started_ = true;
    schemes_->loadShellPage();
    if (started) started();
  };
  // The start page is asked for as soon as the private schemes are intercepted, so that the engine starts its
  // renderer while the page session is being set up; its answer waits until the session is ready, so the document
  // cannot be created before its scripts, bindings and frame attachment are in place.
  prepareSession(sessionId, [this, load] {
    if (finished()) return;
    if (!settings_.runtimeReportsTopPage) stuck_->watch(page_.sessionId);
    schemes_->pageReady();
    if (settings_.schemesPerSession) load();
  });
  if (targets_) targets_->start();
  if (!settings_.schemesPerSession) schemes_->enable({}, load);
}

void EngineHost::prepareSession(const std::string& sessionId, std::function<void()> ready) {
  auto commands = sessionSetup(webView_, settings_.dragDrop, offline_);
  auto left = std::make_shared<int>(static_cast<int>(commands.size()) + (settings_.schemesPerSession ? 1 : 0));
  auto countdown = [left, ready = std::move(ready)] {
    if (--*left == 0) ready();
  };
  for (auto& [method, params] : commands)
    channel_.send(method, std::move(params), sessionId, [countdown](const DevToolsReply&) { countdown(); });
  if (settings_.schemesPerSession) schemes_->enable(sessionId, countdown);
}

void EngineHost::loadShellPage() { schemes_->loadShellPage(); }

// The text comes from the host's own world of a document the registry knows; only a well-formed report asks for
// anything.
void EngineHost::onHostWorldReport(const Json& report, const std::string& frameId, const std::string& sessionId,
                                   int contextId) {
  const bool top = frameId == page_.targetId;
  if (report.contains("drag")) {
    if (drags_) drags_->onReport(report, sessionId, contextId, top);
    return;
  }
  if (auto field = readFieldMenuReport(report)) return fieldMenus_->onRequest(*field);
  if (top && report.contains("window") && wiring_.viewReport) wiring_.viewReport(report["window"]);
}

void EngineHost::evaluate(const std::string& script, const std::string& frameId,
                          std::function<void(Result<std::string>)> done) {
  evaluateInFrame(channel_, documents_, page_.sessionId, script, frameId, std::move(done));
}

std::vector<FrameInfo> EngineHost::frames() const { return documents_.frames(); }

void EngineHost::answerBusyFrames(BusyFrameChoice choice) { stuck_->answer(choice); }

EngineHost::AskHostWorld EngineHost::hostWorld() {
  return [this](const std::string& frameId, const std::string& script, std::function<void(const Json*)> done) {
    askHostWorld(channel_, documents_, frameId, script, std::move(done));
  };
}

std::vector<std::string> EngineHost::ownOrigins() const {
  std::vector<std::string> origins = webView_.patientOrigins;
  if (auto start = parseUrl(webView_.startUrl)) origins.push_back(start->origin());
  return origins;
}

void EngineHost::setOffline(bool offline) {
  offline_ = offline;
  for (const auto& session : documents_.sessionIds()) {
    channel_.send("Network.enable", {}, session);
    channel_.send("Network.emulateNetworkConditions",
                  {{"offline", offline}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}},
                  session);
  }
}

}  // namespace palumeno::platform::engine
