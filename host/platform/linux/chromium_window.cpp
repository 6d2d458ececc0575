#include "platform/linux/chromium_window.hpp"

#include <iostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/engine_command_line.hpp"
#include "platform/linux/engine_preconditions.hpp"
#include "platform/linux/gtk_field_menu.hpp"
#include "platform/linux/outside_schemes.hpp"
#include "platform/linux/profile_preferences.hpp"
#include "platform/engine/page_documents.hpp"
#include "platform/engine/session_setup.hpp"
#include "platform/linux/stopped_processes.hpp"
#include "support/url.hpp"

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;

// Runs `then` once `count` replies have come in.
std::function<void(const DevToolsReply&)> countdown(std::shared_ptr<int> left, std::function<void()> then) {
  return [left, then](const DevToolsReply&) {
    if (--*left == 0) then();
  };
}

std::string describeExit(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "status " + std::to_string(WEXITSTATUS(waitStatus));
}

}  // namespace

ChromiumWindow::ChromiumWindow(EventLoop& loop, const EngineOptions& options, const WindowSpec& window,
                               WebViewSpec webView, WindowEvents events)
    : loop_(loop), options_(options), window_(window), webView_(std::move(webView)), events_(std::move(events)) {
  REQUIRE_MAIN_THREAD(mainThread_);
}

Result<std::unique_ptr<ChromiumWindow>> ChromiumWindow::open(EventLoop& loop, const EngineOptions& options,
                                                             const std::filesystem::path& engine,
                                                             const WindowSpec& window, WebViewSpec webView,
                                                             WindowEvents events) {
  if (auto ready = machineCanRunEngine(options.headless, engineTempDir()); !ready) return ready.failure();
  std::error_code ec;
  std::filesystem::create_directories(webView.profileDir, ec);
  if (ec) return Error{"cannot create the profile folder " + webView.profileDir.string() + ": " + ec.message()};
  chmod(webView.profileDir.c_str(), 0700);
  applyProfilePreferences(webView.profileDir, webView.permissionGrants);

  auto self =
      std::unique_ptr<ChromiumWindow>(new ChromiumWindow(loop, options, window, std::move(webView), std::move(events)));
  ChromiumWindow* w = self.get();
  EnginePipe pipe{};
  auto process = EngineProcess::start(
      engine, engineCommandLine(options, w->window_, w->webView_, geteuid() == 0),
      engineEnvironment(w->webView_.profileDir), [w](int status) { w->onEngineExit(status); }, pipe);
  if (!process) return process.failure();
  w->process_ = std::move(*process);
  w->connection_ = std::make_unique<DevToolsConnection>(
      pipe.commandFd, pipe.replyFd,
      [w](const std::string& method, Json& params, const std::string& session) { w->onEvent(method, params, session); },
      [w] { w->onConnectionClosed(); });
  w->stuck_ = std::make_unique<engine::StuckPages>(
      loop, *w->connection_, w->documents_, w->webView_.patientOrigins, w->events_,
      engine::StuckPages::Limits{
          .browser = options.hangTimeout, .renderer = options.rendererHangTimeout, .busyGrace = options.busyFrameGrace},
      engine::StuckPages::Wiring{.finished = [w] { return w->finished_; },
                                 .browserHung = [w] { w->fail("the web engine stopped responding"); },
                                 // A stopped renderer hears nothing: it is ended from outside.
                                 .ended =
                                     [w](const std::string&) {
                                       w->loop_.postDelayed(1s, w->whileAlive_([w] {
                                         if (!w->finished_ && w->process_) killStoppedDescendants(w->process_->pid());
                                       }));
                                     }});
  w->wireParts();
  w->findPageTarget(0);
  return self;
}

void ChromiumWindow::wireParts() {
  auto finished = [this] { return finished_; };
  windowOps_ = std::make_unique<WindowOperations>(
      loop_, *connection_, page_, window_, webView_.devTools, events_,
      WindowOperations::Wiring{
          .finished = finished,
          .fail = [this](const std::string& reason) { fail(reason); },
          .evaluate =
              [this](const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done) { evaluate(script, frameId, std::move(done)); }});
  schemes_ = std::make_unique<engine::SchemeInterception>(loop_, *connection_, page_, webView_, finished);
  pageDocuments_ = std::make_unique<engine::PageDocuments>(
      loop_, *connection_, documents_, *schemes_, page_, webView_, events_,
      engine::PageDocuments::Wiring{
          .started = [this] { return navigated_; },
          .navigated = [this](const std::string& frameId) { closes_->onNavigated(frameId); },
          .hostReport = [this](const Json& report, const std::string& frameId, const std::string& sessionId,
                               int contextId) { onHostWorldReport(report, frameId, sessionId, contextId); }});
  drags_ = std::make_unique<engine::FileDrags>(
      loop_, *connection_, window_.dragDropEnabled, events_,
      engine::FileDrags::Wiring{
          .finished = finished,
          .view = [this] { return windowOps_->view(); },
          .readDraggedFiles =
              [this](engine::FileDrags::Paths done) { windowOps_->readDraggedFiles(std::move(done)); }});
  fieldMenus_ = std::make_unique<engine::FieldMenus>(*connection_, page_, showFieldMenu);
  targets_ = std::make_unique<engine::EngineTargets>(*connection_, page_, webView_);
  // The shell page's own origin and the framed service's are the ones whose clicks may save a file.
  std::vector<std::string> ownOrigins = webView_.patientOrigins;
  if (auto start = parseUrl(webView_.startUrl)) ownOrigins.push_back(start->origin());
  downloads_ = std::make_unique<Downloads>(
      *connection_, webView_.profileDir / "Downloads under way", std::move(ownOrigins),
      [this](const std::string& frameId, const std::string& script, std::function<void(const Json*)> done) {
        engine::askHostWorld(*connection_, documents_, frameId, script, std::move(done));
      });
  closes_ = std::make_unique<engine::CloseRequests>(
      loop_, *connection_, page_, engine::CloseRequests::Wiring{.requested = [this] {
        if (!finished_ && events_.windowChanged)
          events_.windowChanged(WindowChange{.kind = WindowChange::Kind::CloseRequested});
      }});
}

void ChromiumWindow::findPageTarget(int attempt) {
  connection_->send("Target.getTargets", {}, {}, [this, attempt](const DevToolsReply& reply) {
    if (finished_) return;
    if (reply.ok)
      for (const auto& target : reply.result.value("targetInfos", Json::array()))
        if (target.value("type", "") == "page") return attachPage(target.value("targetId", ""));
    if (attempt > 1500) return fail("the web engine opened no window");
    loop_.postDelayed(20ms, whileAlive_([this, attempt] {
                        if (!finished_) findPageTarget(attempt + 1);
                      }));
  });
}

void ChromiumWindow::attachPage(const std::string& targetId) {
  page_.targetId = targetId;
  connection_->send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {},
                    [this](const DevToolsReply& reply) {
                      if (finished_) return;
                      // The user may have closed the window before we got to it; the engine's exit will tell.
                      if (!reply.ok)
                        return failUnlessEngineEnds("cannot attach to the web engine's window: " + reply.error);
                      page_.sessionId = reply.result.value("sessionId", "");
                      documents_.pageAttached(page_.sessionId, page_.targetId);
                      // The start page is asked for as soon as the private schemes are intercepted, so that the engine
                      // starts its renderer while the page session is being set up; its answer waits until the session
                      // is ready, so the document cannot be created before its scripts, bindings and frame attachment
                      // are in place.
                      prepareSession(page_.sessionId, [this] {
                        stuck_->watch(page_.sessionId);
                        schemes_->pageReady();
                      });
                      // The window shows from the engine's start: give it the host's caption before anything else.
                      if (!options_.headless) windowOps_->attach(process_->pid());
                      windowOps_->place();
                      targets_->start();
                      downloads_->start();
                      schemes_->enable({}, [this] {
                        if (finished_) return;
                        navigated_ = true;
                        schemes_->loadShellPage();
                        // Made from the image once the start page is on its way, so that the page never waits for it.
                        windowOps_->setIcon(webView_.iconPng);
                      });
                    });
}

void ChromiumWindow::prepareSession(const std::string& sessionId, std::function<void()> ready) {
  auto commands = engine::sessionSetup(webView_, window_.dragDropEnabled, offline_);
  auto left = std::make_shared<int>(static_cast<int>(commands.size()));
  for (auto& [method, params] : commands)
    connection_->send(method, std::move(params), sessionId, countdown(left, ready));
}

void ChromiumWindow::onRendererCrashed(const std::string& sessionId) {
  // A till never keeps a dead page: the shell starts again, or the crashed frame loads its document again.
  std::cerr << "a page of the web view crashed; it is loaded again" << std::endl;
  // Its renderer will answer nothing more; the page that replaces it gets time to load before it is judged.
  stuck_->crashed(sessionId);
  connection_->abandon(sessionId);
  if (sessionId == page_.sessionId) {
    schemes_->loadShellPage();
    return;
  }
  const auto* session = documents_.session(sessionId);
  if (!session) return;
  const auto* frame = documents_.frame(session->targetId);
  if (!frame || frame->url.empty()) return;
  connection_->send("Page.navigate", {{"url", frame->url}, {"frameId", session->targetId}}, page_.sessionId);
}

void ChromiumWindow::answerBusyFrames(BusyFrameChoice choice) {
  REQUIRE_MAIN_THREAD(mainThread_);
  stuck_->answer(choice);
}

void ChromiumWindow::evaluate(const std::string& script, const std::string& frameId,
                              std::function<void(Result<std::string>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  engine::evaluateInFrame(*connection_, documents_, page_.sessionId, script, frameId, std::move(done));
}

std::vector<FrameInfo> ChromiumWindow::frames() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return documents_.frames();
}

void ChromiumWindow::status(std::function<void(Result<WindowStatus>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  windowOps_->status(std::move(done));
}

void ChromiumWindow::perform(WindowAction action, std::function<void(Result<Unit>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  windowOps_->perform(action, std::move(done));
}

void ChromiumWindow::setTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD(mainThread_);
  windowOps_->setTitle(title);
}

std::uintptr_t ChromiumWindow::nativeHandle() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return windowOps_->nativeHandle();
}

void ChromiumWindow::sendToFrame(const std::string& frameId, const std::string& method, Json params,
                                 DevToolsChannel::ReplyHandler done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  const auto* frame = documents_.frame(frameId);
  connection_->send(method, std::move(params), frame ? frame->sessionId : page_.sessionId, std::move(done));
}

void ChromiumWindow::setOffline(bool offline) {
  REQUIRE_MAIN_THREAD(mainThread_);
  offline_ = offline;
  for (const auto& session : documents_.sessionIds()) {
    connection_->send("Network.enable", {}, session);
    connection_->send("Network.emulateNetworkConditions",
                      {{"offline", offline}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}},
                      session);
  }
}

void ChromiumWindow::sendToPage(const std::string& method, Json params, DevToolsChannel::ReplyHandler done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  connection_->send(method, std::move(params), page_.sessionId, std::move(done));
}

void ChromiumWindow::sendToBrowser(const std::string& method, Json params, DevToolsChannel::ReplyHandler done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  connection_->send(method, std::move(params), {}, std::move(done));
}

pid_t ChromiumWindow::enginePid() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return process_ ? process_->pid() : -1;
}

void ChromiumWindow::onEngineExit(int waitStatus) {
  if (finished_) return;
  // The engine ends cleanly by itself only when its last window was closed.
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
    finished_ = true;
    if (events_.closed) events_.closed();
    return;
  }
  fail("the web engine ended unexpectedly (" + describeExit(waitStatus) + ")");
}

void ChromiumWindow::onConnectionClosed() {
  if (finished_) return;
  // The process's end, which follows at once, tells whether this was a close or a crash.
  failUnlessEngineEnds("the web engine closed its connection");
}

void ChromiumWindow::failUnlessEngineEnds(const std::string& reason) {
  loop_.postDelayed(3s, whileAlive_([this, reason] { fail(reason); }));
}

void ChromiumWindow::fail(const std::string& reason) {
  if (finished_) return;
  finished_ = true;
  if (events_.failed) events_.failed(reason);
}

void ChromiumWindow::close() {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!connection_->closed() && process_->running()) connection_->send("Browser.close");
  finished_ = true;
}

ChromiumWindow::~ChromiumWindow() {
  stuck_.reset();
  finished_ = true;
  if (windowOps_) windowOps_->release();
  if (process_ && process_->running()) {
    if (!connection_->closed()) connection_->send("Browser.close");
    // Give the engine a moment to close its profile cleanly before it is killed.
    process_->waitForExit(2s);
  }
  connection_.reset();
  process_.reset();
}

}  // namespace palumeno::platform::linuxos
