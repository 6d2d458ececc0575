/*
 * Starts a browser engine process, finds its page over the DevTools pipe and turns the engine's
 * exit, disconnection or failure into the window's closed and failed events. open() does the
 * blocking part and returns while the page is still being looked for; findPageTarget() and
 * attachPage() carry on from the event loop. Page and document calls are passed to host_, native
 * window calls to windowOps_. finished_ is the state they share: delayed steps and replies check
 * it, so that nothing is started or reported for a window that has ended.
 */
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
#include "platform/linux/stopped_processes.hpp"

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;

// Only for a process that has ended: WEXITSTATUS means something only after a normal exit, so the
// signal case is tested first. On Linux a wait status of 9 gives "killed by signal 9" and 256
// gives "status 1".
std::string describeExit(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "status " + std::to_string(WEXITSTATUS(waitStatus));
}

}  // namespace

// Only stores its arguments; open() does everything that can fail. The loop is kept by reference
// and must outlive the window.
ChromiumWindow::ChromiumWindow(EventLoop& loop, const EngineOptions& options, const WindowSpec& window,
                               WebViewSpec webView, WindowEvents events)
    : loop_(loop), options_(options), window_(window), webView_(std::move(webView)), events_(std::move(events)) {
  REQUIRE_MAIN_THREAD(mainThread_);
}

Result<std::unique_ptr<ChromiumWindow>> ChromiumWindow::open(EventLoop& loop, const EngineOptions& options,
                                                             const std::filesystem::path& engine,
                                                             const WindowSpec& window, WebViewSpec webView,
                                                             WindowEvents events) {
  // Checked before the profile folder is made, so that a refusal here leaves no new profile
  // behind.
  if (auto ready = machineCanRunEngine(options.headless, engineTempDir()); !ready) return ready.failure();
  std::error_code ec;
  std::filesystem::create_directories(webView.profileDir, ec);
  // The error code is tested, not the return value, which is also false when the folder was
  // already there.
  if (ec) return Error{"cannot create the profile folder " + webView.profileDir.string() + ": " + ec.message()};
  // A new folder gets its mode from the umask and an existing one keeps its own, so owner-only
  // access is set in both cases.
  chmod(webView.profileDir.c_str(), 0700);
  applyProfilePreferences(webView.profileDir, webView.permissionGrants);

  // webView is moved from here on: what follows must read w->webView_, and the folder work above
  // has to stay above.
  auto self =
      std::unique_ptr<ChromiumWindow>(new ChromiumWindow(loop, options, window, std::move(webView), std::move(events)));
  // The callbacks below hold this plain pointer. It stays valid when the unique_ptr is returned,
  // because only the ownership moves, not the object.
  ChromiumWindow* w = self.get();
  EnginePipe pipe{};
  auto process = EngineProcess::start(
      engine, engineCommandLine(options, w->window_, w->webView_, geteuid() == 0),
      engineEnvironment(w->webView_.profileDir), [w](int status) { w->onEngineExit(status); }, pipe);
  if (!process) return process.failure();
  w->process_ = std::move(*process);
  w->connection_ = std::make_unique<DevToolsConnection>(
      pipe.commandFd, pipe.replyFd,
      [w](const std::string& method, Json& params, const std::string& session) {
        // The host is built on top of the connection, so host_ is still null until wireParts() has
        // made it.
        if (w->host_) w->host_->onEvent(method, params, session);
      },
      [w] { w->onConnectionClosed(); });
  w->wireParts();
  // Failures after this point can no longer be returned and reach the caller through
  // events_.failed.
  w->findPageTarget(0);
  return self;
}

void ChromiumWindow::wireParts() {
  // The order of the three parts matters: windowOps_ and downloads_ are built from things host_
  // owns. The host's lambdas name windowOps_ before it exists, which works only because they look
  // it up when called, so the host must not call them while it is being constructed.
  host_ = std::make_unique<engine::EngineHost>(
      loop_, *connection_, webView_, events_,
      engine::EngineHost::Settings{.limits = {.browser = options_.hangTimeout,
                                              .renderer = options_.rendererHangTimeout,
                                              .busyGrace = options_.busyFrameGrace},
                                   .dragDrop = window_.dragDropEnabled,
                                   .drivesBrowser = true},
      engine::EngineHost::Wiring{
          .finished = [this] { return finished_; },
          .fail = [this](const std::string& reason) { fail(reason); },
          // A stopped renderer hears nothing: it is ended from outside.
          .rendererEnded =
              [this](const std::string&) {
                // A second later the window may have finished, so the state is checked again when
                // the task runs, not when it is posted.
                loop_.postDelayed(1s, whileAlive_([this] {
                                    if (!finished_ && process_) killStoppedDescendants(process_->pid());
                                  }));
              },
          .ownEvent = [this](const std::string& method, Json& params,
                             const std::string&) { return onOwnEvent(method, params); },
          .viewReport = [this](const Json& view) { windowOps_->onViewReport(view); },
          .view = [this] { return windowOps_->view(); },
          .readDraggedFiles = [this](engine::FileDrags::Paths done) { windowOps_->readDraggedFiles(std::move(done)); },
          .showFieldMenu = showFieldMenu,
          .topDetached = [this] { onPageDetached(); }});
  windowOps_ = std::make_unique<WindowOperations>(
      loop_, *connection_, host_->page(), window_, webView_.devTools, events_,
      WindowOperations::Wiring{
          .finished = [this] { return finished_; },
          .fail = [this](const std::string& reason) { fail(reason); },
          .evaluate =
              [this](const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done) { evaluate(script, frameId, std::move(done)); }});
  downloads_ = std::make_unique<Downloads>(*connection_, webView_.profileDir / "Downloads under way",
                                           host_->ownOrigins(), host_->hostWorld());
}

void ChromiumWindow::findPageTarget(int attempt) {
  // A failed reply counts as "no page yet" and is tried again. On a closed connection send()
  // answers at once with a failure, and the three-second timer from onConnectionClosed() ends the
  // search.
  connection_->send("Target.getTargets", {}, {}, [this, attempt](const DevToolsReply& reply) {
    if (finished_) return;
    if (reply.ok)
      for (const auto& target : reply.result.value("targetInfos", Json::array()))
        if (target.value("type", "") == "page") return attachPage(target.value("targetId", ""));
    // Attempts count from 0 with 20 ms between them, so the search gives up at attempt 1501, after
    // about 30 s of waiting plus the time the replies take.
    if (attempt > 1500) return fail("the web engine opened no window");
    loop_.postDelayed(20ms, whileAlive_([this, attempt] {
                        if (!finished_) findPageTarget(attempt + 1);
                      }));
  });
}

void ChromiumWindow::attachPage(const std::string& targetId) {
  host_->pageFound(targetId);
  // With flatten, the page's messages share this connection and are told apart by session id,
  // which is why later commands need only that id.
  connection_->send(
      "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {}, [this](const DevToolsReply& reply) {
        if (finished_) return;
        // The user may have closed the window before we got to it; the engine's exit will tell.
        if (!reply.ok) return failUnlessEngineEnds("cannot attach to the web engine's window: " + reply.error);
        // The window shows from the engine's start: give it the host's caption before anything else.
        if (!options_.headless) windowOps_->attach(process_->pid());
        windowOps_->place();
        // The icon is made from the image once the start page is on its way, so that the page never
        // waits for it.
        host_->pageAttached(reply.result.value("sessionId", ""), [this] { windowOps_->setIcon(webView_.iconPng); });
        downloads_->start();
      });
}

// This and the forwarding methods below use host_ and windowOps_ unchecked: open() hands out a
// window only after wireParts() has made both. The page may not be attached yet at that time.
void ChromiumWindow::answerBusyFrames(BusyFrameChoice choice) {
  REQUIRE_MAIN_THREAD(mainThread_);
  host_->answerBusyFrames(choice);
}

void ChromiumWindow::evaluate(const std::string& script, const std::string& frameId,
                              std::function<void(Result<std::string>)> done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  host_->evaluate(script, frameId, std::move(done));
}

std::vector<FrameInfo> ChromiumWindow::frames() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  return host_->frames();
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
  // An unknown frame id is not refused: the command then goes to the top page's session.
  const auto* frame = host_->documents().frame(frameId);
  connection_->send(method, std::move(params), frame ? frame->sessionId : host_->page().sessionId, std::move(done));
}

void ChromiumWindow::setOffline(bool offline) {
  REQUIRE_MAIN_THREAD(mainThread_);
  host_->setOffline(offline);
}

void ChromiumWindow::sendToPage(const std::string& method, Json params, DevToolsChannel::ReplyHandler done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  connection_->send(method, std::move(params), host_->page().sessionId, std::move(done));
}

void ChromiumWindow::sendToBrowser(const std::string& method, Json params, DevToolsChannel::ReplyHandler done) {
  REQUIRE_MAIN_THREAD(mainThread_);
  connection_->send(method, std::move(params), {}, std::move(done));
}

pid_t ChromiumWindow::enginePid() const {
  REQUIRE_MAIN_THREAD(mainThread_);
  // Never hand the -1 to kill(), where it means every process the caller may signal.
  return process_ ? process_->pid() : -1;
}

void ChromiumWindow::onEngineExit(int waitStatus) {
  if (finished_) return;
  // The engine ends cleanly by itself only when its last window was closed.
  if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0) {
    // Set before the handler runs, so that whatever the handler sets off finds the window already
    // finished.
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
  // The wait lets onEngineExit() speak first. If the engine exits with status 0 within the 3 s,
  // closed is reported and the late fail() does nothing; if it crashes, the exit status becomes
  // the reason instead of this one. The reason is captured by value because the caller's string
  // may be gone by then.
  loop_.postDelayed(3s, whileAlive_([this, reason] { fail(reason); }));
}

// The first failure wins and later ones are dropped. The engine is left running here; the
// destructor ends it.
void ChromiumWindow::fail(const std::string& reason) {
  if (finished_) return;
  finished_ = true;
  if (events_.failed) events_.failed(reason);
}

// Asks the engine to close without waiting for it. As finished_ is set, the exit that follows is
// not reported as closed: the event is for closes the host did not ask for.
void ChromiumWindow::close() {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!connection_->closed() && process_->running()) connection_->send("Browser.close");
  finished_ = true;
}

ChromiumWindow::~ChromiumWindow() {
  // Comes first because the wait and the teardown below can still bring in an exit or a reply,
  // which must not reach the owner's events.
  finished_ = true;
  if (windowOps_) windowOps_->release();
  if (process_ && process_->running()) {
    if (!connection_->closed()) connection_->send("Browser.close");
    // Give the engine a moment to close its profile cleanly before it is killed.
    process_->waitForExit(2s);
  }
  // Goes before host_, windowOps_ and downloads_, which are destroyed after this body and were
  // built on this connection, so their destructors must not send on it.
  connection_.reset();
  process_.reset();
}

}  // namespace palumeno::platform::linuxos
