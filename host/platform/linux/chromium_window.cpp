#include "platform/linux/chromium_window.hpp"
#include "platform/linux/window_icon.hpp"
#include "support/url.hpp"

#include <iostream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "embedded/drop_capture_script.hpp"
#include "embedded/window_watch_script.hpp"
#include "platform/linux/engine_command_line.hpp"
#include "platform/linux/profile_preferences.hpp"
#include "platform/linux/stopped_processes.hpp"
#include "platform/linux/window_placement.hpp"
#include "platform/linux/x11_window_guard.hpp"

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;

// The engine hands posted texts to the host through this binding.
constexpr const char* kBindingName = kHostPostFunction;
// The world in which the host's own document scripts run, out of the page's reach.
constexpr char kHostWorld[] = "palumeno-host";
// The host's own world reports to the host through this binding, which exists only in that world.
constexpr char kHostWorldBinding[] = "__palumenoHostWorldPost";
// Where the host's world keeps a drop's File objects until the host has read their paths.
constexpr char kDroppedFiles[] = "globalThis.__palumenoDroppedFiles";
// A drag that leaves one frame usually enters another at once; only a leave that nothing follows is one.
constexpr auto kDragLeaveGrace = 150ms;
// The window is measured on a document; between two documents the measure is tried again a little later.
constexpr int kPlacementAttempts = 40;
// Unanswered requests that the engine is left to keep; older ones are let go.
constexpr std::size_t kMaxUnanswered = 64;
constexpr auto kPlacementRetry = 25ms;

// Straight into the string that goes on: a response body may be megabytes.
std::string base64(std::string_view bytes) {
  std::string text((bytes.size() / 3 + 1) * 4 + 4, '\0');
  gint state = 0, save = 0;
  auto* out = text.data();
  gsize length = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), FALSE, out, &state, &save);
  length += g_base64_encode_close(FALSE, out + length, &state, &save);
  text.resize(length);
  return text;
}

std::string unbase64(const std::string& text) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string result(reinterpret_cast<char*>(bytes), length);
  g_free(bytes);
  return result;
}

// Runs `then` once `count` replies have come in.
std::function<void(const DevToolsReply&)> countdown(std::shared_ptr<int> left, std::function<void()> then) {
  return [left, then](const DevToolsReply&) {
    if (--*left == 0) then();
  };
}

// The object group under which a drop's File objects are lent to the host.
constexpr char kDropObjects[] = "palumeno-drop";

// The i-th number of a JSON pair such as [x, y]; 0 when the pair is not one.
double numberAt(const Json& pair, std::size_t i) {
  return pair.is_array() && pair.size() == 2 && pair[i].is_number() ? pair[i].get<double>() : 0.0;
}

std::string describeExit(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "status " + std::to_string(WEXITSTATUS(waitStatus));
}

}  // namespace

ChromiumWindow::ChromiumWindow(EventLoop& loop, const EngineOptions& options, const WindowSpec& window,
                               WebViewSpec webView, WindowEvents events)
    : loop_(loop), options_(options), window_(window), webView_(std::move(webView)), events_(std::move(events)),
      window_title_(window_.title), alive_(std::make_shared<bool>(true)) {}

Result<std::unique_ptr<ChromiumWindow>> ChromiumWindow::open(EventLoop& loop, const EngineOptions& options,
                                                            const std::filesystem::path& engine,
                                                            const WindowSpec& window, WebViewSpec webView,
                                                            WindowEvents events) {
  std::error_code ec;
  std::filesystem::create_directories(webView.profileDir, ec);
  if (ec) return Error{"cannot create the profile folder " + webView.profileDir.string() + ": " + ec.message()};
  chmod(webView.profileDir.c_str(), 0700);
  applyProfilePreferences(webView.profileDir);

  auto self = std::unique_ptr<ChromiumWindow>(new ChromiumWindow(loop, options, window, std::move(webView), std::move(events)));
  ChromiumWindow* w = self.get();
  EnginePipe pipe{};
  auto process = EngineProcess::start(engine, engineCommandLine(options, w->window_, w->webView_, geteuid() == 0),
                                      [w](int status) { w->onEngineExit(status); }, pipe);
  if (!process) return Error{process.error()};
  w->process_ = std::move(*process);
  w->connection_ = std::make_unique<DevToolsConnection>(
      pipe.commandFd, pipe.replyFd,
      [w](const std::string& method, const Json& params, const std::string& session) { w->onEvent(method, params, session); },
      [w] { w->onConnectionClosed(); });
  w->watch_ = std::make_unique<EngineWatch>(
      loop, *w->connection_, EngineWatch::Limits{options.hangTimeout, options.rendererHangTimeout},
      [w] { w->fail("the web engine stopped responding"); },
      [w](const std::string& sessionId) { w->onRendererHung(sessionId); });
  w->findPageTarget(0);
  return self;
}

void ChromiumWindow::findPageTarget(int attempt) {
  connection_->send("Target.getTargets", {}, {}, [this, attempt](const DevToolsReply& reply) {
    if (finished_) return;
    if (reply.ok)
      for (const auto& target : reply.result.value("targetInfos", Json::array()))
        if (target.value("type", "") == "page") return attachPage(target.value("targetId", ""));
    if (attempt > 1500) return fail("the web engine opened no window");
    loop_.postDelayed(20ms, [this, attempt, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.lock() && !finished_) findPageTarget(attempt + 1);
    });
  });
}

void ChromiumWindow::attachPage(const std::string& targetId) {
  pageTargetId_ = targetId;
  connection_->send("Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}}, {}, [this](const DevToolsReply& reply) {
    if (finished_) return;
    // The user may have closed the window before we got to it; the engine's exit will tell.
    if (!reply.ok) return failUnlessEngineEnds("cannot attach to the web engine's window: " + reply.error);
    pageSession_ = reply.result.value("sessionId", "");
    sessions_[pageSession_] = Session{pageTargetId_, "page"};
    // The start page is asked for as soon as the private schemes are intercepted, so that the engine starts its
    // renderer while the page session is being set up; its answer waits until the session is ready, so the
    // document cannot be created before its scripts, bindings and frame attachment are in place.
    prepareSession(pageSession_, [this] {
      pageReady_ = true;
      watch_->watch(pageSession_);
      for (auto& request : std::exchange(heldRequests_, {})) onRequestPaused(request);
    });
    // The window shows from the engine's start: give it the host's caption before anything else.
    if (!options_.headless)
      x11_ = X11WindowGuard::attach(process_->pid(), window_title_, window_.minWidth, window_.minHeight);
    if (x11_) x11_->watch([this](const WindowChange& change) { onWindowChange(change); });
    placeWindow(0);
    // The one window is the till: any other page the engine opens (window.open, a link aimed at a new window)
    // is closed as soon as it exists, whoever opened it.
    connection_->send("Target.setDiscoverTargets", {{"discover", true}}, {});
    grantPermissions();
    // Browser-level interception sees the requests of every frame, out-of-process ones included.
    Json patterns = Json::array();
    for (const auto& scheme : webView_.schemes) patterns.push_back({{"urlPattern", "http://" + scheme.name + ".localhost/*"}});
    // Every document too, so that the top frame's are seen wherever they lead.
    patterns.push_back({{"urlPattern", "*"}, {"resourceType", "Document"}});
    connection_->send("Fetch.enable", {{"patterns", patterns}}, {}, [this](const DevToolsReply&) {
      if (finished_) return;
      navigated_ = true;
      loadShellPage();
      // Made from the image once the start page is on its way, so that the page never waits for it.
      if (x11_) x11_->setIcon(windowIconCardinals(webView_.iconPng));
    });
  });
}

void ChromiumWindow::prepareSession(const std::string& sessionId, std::function<void()> ready) {
  std::vector<std::pair<std::string, Json>> commands = {
      {"Runtime.enable", Json::object()},
      {"Page.enable", Json::object()},
      {"Inspector.enable", Json::object()},  // tells of a renderer that crashed
  };
  for (const auto& script : webView_.documentScripts) commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", script}}});
  for (const auto& script : webView_.isolatedScripts)
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", script}, {"worldName", kHostWorld}}});
  // The host's world gets a channel of its own: a page's world cannot reach it, so no page can fake a drop.
  commands.push_back({"Runtime.addBinding", {{"name", kHostWorldBinding}, {"executionContextName", kHostWorld}}});
  if (window_.dragDropEnabled)
    commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                        {{"source", std::string(embedded::drop_capture_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Page.addScriptToEvaluateOnNewDocument",
                      {{"source", std::string(embedded::window_watch_script)}, {"worldName", kHostWorld}}});
  commands.push_back({"Runtime.addBinding", {{"name", kBindingName}}});
  // Cross-site frames run in processes of their own and come to us as child sessions, paused.
  commands.push_back({"Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}});
  if (offline_) {
    commands.push_back({"Network.enable", Json::object()});
    commands.push_back({"Network.emulateNetworkConditions",
                        {{"offline", true}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}}});
  }
  auto left = std::make_shared<int>(static_cast<int>(commands.size()));
  for (auto& [method, params] : commands) connection_->send(method, std::move(params), sessionId, countdown(left, ready));
}

void ChromiumWindow::placeWindow(int attempt) {
  connection_->send("Browser.getWindowForTarget", {{"targetId", pageTargetId_}}, {}, [this, attempt](const DevToolsReply& reply) {
    if (finished_) return;
    if (!reply.ok) return fail("cannot find the web engine's window: " + reply.error);
    int windowId = reply.result.value("windowId", 0);
    // The frame's size is whatever the engine draws around the page; measure it on whatever document is there.
    const char* measure = "[outerWidth - innerWidth, outerHeight - innerHeight, screen.availLeft || 0, screen.availTop || 0, screen.availWidth, screen.availHeight]";
    evaluate(measure, {}, [this, windowId, attempt](Result<std::string> measured) {
      if (finished_) return;
      Json m = measured ? Json::parse(*measured, nullptr, false) : Json();
      bool valid = m.is_array() && m.size() == 6 && std::ranges::all_of(m, &Json::is_number_integer);
      // The page is between documents (the start page is on its way): measure again on the next one.
      if (!valid && attempt < kPlacementAttempts)
        return loop_.postDelayed(kPlacementRetry, [this, attempt, alive = std::weak_ptr<bool>(alive_)] {
          if (alive.lock() && !finished_) placeWindow(attempt + 1);
        });
      std::optional<ScreenArea> screen;
      if (x11_) screen = x11_->workArea();
      Json bounds = windowBounds(m, screen, window_.width, window_.height, window_.center);
      int frameW = bounds["width"].get<int>() - window_.width, frameH = bounds["height"].get<int>() - window_.height;
      // A window that had a place before (its engine was started again) goes back there.
      if (window_.x && window_.y) {
        bounds["left"] = *window_.x;
        bounds["top"] = *window_.y;
      }
      connection_->send("Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", bounds}}, {},
                        [this, frameW, frameH](const DevToolsReply&) {
                          if (!finished_ && x11_) x11_->setMinimumSize(window_.minWidth + frameW, window_.minHeight + frameH);
                        });
    });
  });
}

void ChromiumWindow::onEvent(const std::string& method, const Json& params, const std::string& sessionId) {
  if (finished_) return;
  if (method == "Fetch.requestPaused") return onRequestPaused(params);
  if (method == "Runtime.bindingCalled" && params.value("name", "") == kHostWorldBinding)
    return onHostWorldReport(params, sessionId);
  if (method == "Runtime.bindingCalled") return onBindingCalled(params, sessionId);
  if (method == "Target.attachedToTarget" && !sessionId.empty()) return onChildAttached(params);
  if (method == "Target.detachedFromTarget") {
    std::string gone = params.value("sessionId", "");
    std::erase_if(hostContexts_, [&](const auto& entry) { return entry.first.first == gone; });
    if (gone == pageSession_) reportDestroyed();
    return onDetached(gone);
  }
  if (method == "Target.targetCreated" || method == "Target.targetInfoChanged")
    return onTargetSeen(params.value("targetInfo", Json::object()));
  // A page's own alert, confirm, prompt and beforeunload never wait on a person: the host's dialogs come from the
  // dialog service. Leaving is allowed, so that no page can hold the frame's reload or the window's close.
  if (method == "Page.javascriptDialogOpening") {
    bool leave = params.value("type", "") == "beforeunload";
    connection_->send("Page.handleJavaScriptDialog", {{"accept", leave}}, sessionId);
    return;
  }
  if (method == "Page.frameRequestedNavigation") return onNavigationRequested(params, sessionId);
  if (method == "Inspector.targetCrashed") return onRendererCrashed(sessionId);
  if (method == "Page.frameNavigated") return onFrameNavigated(params.value("frame", Json::object()), sessionId);
  if (method == "Page.navigatedWithinDocument") {
    if (auto it = frames_.find(params.value("frameId", "")); it != frames_.end()) it->second.url = params.value("url", "");
    return;
  }
  if (method == "Page.frameDetached") {
    if (params.value("reason", "") == "remove") forgetFrame(params.value("frameId", ""));
    return;
  }
  if (method == "Runtime.executionContextCreated") {
    const Json& context = params.value("context", Json::object());
    const Json& aux = context.value("auxData", Json::object());
    if (aux.value("isDefault", false))
    {
      contexts_[{sessionId, context.value("id", 0)}] = aux.value("frameId", "");
      contextOrigins_[{sessionId, context.value("id", 0)}] = context.value("origin", "");
    }
    else if (aux.value("type", "") == "isolated" && context.value("name", "") == kHostWorld)
      hostContexts_[{sessionId, context.value("id", 0)}] = aux.value("frameId", "");
    return;
  }
  if (method == "Runtime.executionContextDestroyed") {
    contexts_.erase({sessionId, params.value("executionContextId", 0)});
    contextOrigins_.erase({sessionId, params.value("executionContextId", 0)});
    hostContexts_.erase({sessionId, params.value("executionContextId", 0)});
    return;
  }
  if (method == "Runtime.executionContextsCleared") {
    std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == sessionId; });
    std::erase_if(contextOrigins_, [&](const auto& entry) { return entry.first.first == sessionId; });
    std::erase_if(hostContexts_, [&](const auto& entry) { return entry.first.first == sessionId; });
    return;
  }
  if (method == "Page.loadEventFired" && sessionId == pageSession_) {
    // The placeholder's own load is of no interest to anyone.
    auto top = frames_.find(pageTargetId_);
    if (navigated_ && top != frames_.end() && !top->second.url.starts_with("data:") && events_.loaded)
      events_.loaded(top->second.url);
    return;
  }
}

void ChromiumWindow::forgetFrame(const std::string& frameId) {
  frames_.erase(frameId);
  releaseUnanswered(frameId);
  if (events_.frameGone) events_.frameGone(frameId);
}

void ChromiumWindow::onFrameNavigated(const Json& frame, const std::string& sessionId) {
  std::string url = frame.value("url", "") + frame.value("urlFragment", "");
  std::string parent = frame.value("parentId", "");
  bool top = frame.value("id", "") == pageTargetId_ && parent.empty();
  // A new top document takes every frame of the old one with it; the engine does not always say so of frames
  // that ran in processes of their own.
  if (top) {
    std::vector<std::string> old;
    for (const auto& [id, known] : frames_)
      if (id != pageTargetId_) old.push_back(id);
    for (const auto& id : old) forgetFrame(id);
  }
  frames_[frame.value("id", "")] = Frame{parent, url, sessionId};
  // The engine's error page commits in place of a document whose server never answered.
  std::string unreachable = frame.value("unreachableUrl", "");
  if (!unreachable.empty() && parent == pageTargetId_ && events_.frameUnreachable) events_.frameUnreachable(unreachable);
  // A top document that no request brought (about:blank, a blob a frame made) is never the till: the shell
  // page comes back. The start's placeholder is a data address, and pages may not send the top to one.
  if (top && navigated_ && unreachable.empty() && !url.starts_with("data:") && !privateScheme(url)) {
    std::cerr << "the window's page was replaced by a page of another kind; the shell page is loaded again" << std::endl;
    loadShellPage();
  }
}

void ChromiumWindow::loadShellPage() {
  // The host's own navigation: nothing a frame asked for before stands in its way.
  refusedTopNavigations_.clear();
  connection_->send("Page.navigate", {{"url", webView_.startUrl}}, pageSession_);
}

const PrivateScheme* ChromiumWindow::privateScheme(const std::string& url) const {
  for (const auto& scheme : webView_.schemes)
    if (url.starts_with("http://" + scheme.name + ".localhost/")) return &scheme;
  return nullptr;
}

void ChromiumWindow::onNavigationRequested(const Json& params, const std::string& sessionId) {
  // The engine tells of a navigation a page asked for on the session of the frame that asked. Only the shell page
  // itself moves the top document (its reload); what another frame asks for there is refused when it arrives.
  if (params.value("frameId", "") != pageTargetId_ || sessionId == pageSession_) return;
  if (refusedTopNavigations_.size() >= kMaxRefusedNavigations) refusedTopNavigations_.clear();
  refusedTopNavigations_.insert(params.value("url", ""));
}

void ChromiumWindow::onRendererCrashed(const std::string& sessionId) {
  // A till never keeps a dead page: the shell starts again, or the crashed frame loads its document again.
  std::cerr << "a page of the web view crashed; it is loaded again" << std::endl;
  // Its renderer will answer nothing more; the page that replaces it gets time to load before it is judged.
  connection_->abandon(sessionId);
  watch_->excuse(sessionId);
  if (sessionId == pageSession_) {
    loadShellPage();
    return;
  }
  auto session = sessions_.find(sessionId);
  if (session == sessions_.end()) return;
  auto frame = frames_.find(session->second.targetId);
  if (frame == frames_.end() || frame->second.url.empty()) return;
  connection_->send("Page.navigate", {{"url", frame->second.url}, {"frameId", frame->first}}, pageSession_);
}

void ChromiumWindow::onRendererHung(const std::string& sessionId) {
  std::cerr << "a page of the web view stopped responding; it is ended and loaded again" << std::endl;
  // A renderer whose page loops for ever still hears this on a thread of its own, and crashes, which starts
  // its page again. A stopped one hears nothing: it is ended from outside.
  connection_->send("Page.crash", {}, sessionId);
  loop_.postDelayed(1s, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock() && !finished_ && process_) killStoppedDescendants(process_->pid());
  });
}

void ChromiumWindow::onChildAttached(const Json& params) {
  std::string child = params.value("sessionId", "");
  const Json& target = params.value("targetInfo", Json::object());
  std::string type = target.value("type", "");
  auto resume = [this, child] { connection_->send("Runtime.runIfWaitingForDebugger", {}, child); };
  auto resumeWatched = [this, child, resume] {
    resume();
    if (sessions_.contains(child)) watch_->watch(child);
  };
  if (type != "iframe") {
    // Workers need nothing of the host; let them run and let them go.
    resume();
    connection_->send("Target.detachFromTarget", {{"sessionId", child}});
    return;
  }
  std::string frameId = target.value("targetId", "");
  sessions_[child] = Session{frameId, type};
  frames_[frameId].sessionId = child;
  prepareSession(child, resumeWatched);
}

void ChromiumWindow::onDetached(const std::string& sessionId) {
  if (sessionId == pageSession_) {
    // The page went away without us closing it: the user closed the window.
    finished_ = true;
    if (events_.closed) events_.closed();
    return;
  }
  sessions_.erase(sessionId);
  watch_->forget(sessionId);
  connection_->abandon(sessionId);
  std::erase_if(contexts_, [&](const auto& entry) { return entry.first.first == sessionId; });
  std::erase_if(contextOrigins_, [&](const auto& entry) { return entry.first.first == sessionId; });
}

void ChromiumWindow::onRequestPaused(const Json& params) {
  // Nothing is answered before the page session is ready (see attachPage).
  if (!pageReady_) return heldRequests_.push_back(params);
  std::string requestId = params.value("requestId", "");
  const Json& request = params.value("request", Json::object());
  std::string url = request.value("url", "");
  const PrivateScheme* scheme = privateScheme(url);
  if (params.value("resourceType", "") == "Document") {
    bool top = params.value("frameId", "") == pageTargetId_;
    // The top document is the shell page: it goes nowhere outside the private schemes, and nowhere a frame
    // asked for. Aborted, the navigation leaves the shell as it is, without an error page.
    if (top && (!scheme || refusedTopNavigations_.erase(url) > 0)) {
      connection_->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "Aborted"}});
      return;
    }
    // A frame's document from the web is the engine's to load.
    if (!scheme) {
      connection_->send("Fetch.continueRequest", {{"requestId", requestId}});
      return;
    }
  }
  if (!scheme) {
    connection_->send("Fetch.failRequest", {{"requestId", requestId}, {"errorReason", "BlockedByClient"}});
    return;
  }
  HttpRequest http;
  http.method = request.value("method", "GET");
  // Handlers see the internal form: http://app.localhost/x -> app://localhost/x.
  http.url = scheme->name + "://localhost" + url.substr(("http://" + scheme->name + ".localhost").size());
  Json headers = request.value("headers", Json::object());
  for (const auto& [name, value] : headers.items())
    http.headers.push_back({name, value.is_string() ? value.get<std::string>() : value.dump()});
  if (auto entries = request.find("postDataEntries"); entries != request.end() && entries->is_array())
    for (const auto& entry : *entries) http.body += unbase64(entry.value("bytes", ""));
  else
    http.body = request.value("postData", "");

  // Learns whether the handler answered by the time it let go of the responder.
  struct AnswerWatch {
    std::function<void()> unanswered;
    std::atomic<bool> answered{false};
    ~AnswerWatch() {
      if (!answered) unanswered();
    }
  };
  auto watch = std::make_shared<AnswerWatch>();
  watch->unanswered = [this, requestId, frameId = params.value("frameId", ""), alive = std::weak_ptr<bool>(alive_), loop = &loop_] {
    auto hold = [this, requestId, frameId, alive] {
      if (alive.lock() && !finished_) holdUnanswered(requestId, frameId);
    };
    if (loop->onMainThread()) return hold();
    loop->post(std::move(hold));
  };
  Responder respond = [this, requestId, alive = std::weak_ptr<bool>(alive_), loop = &loop_, watch](HttpResponse response) {
    watch->answered = true;
    auto fulfil = [this, requestId, alive, response = std::move(response)] {
      if (!alive.lock() || finished_) return;
      Json params = {{"requestId", requestId}, {"responseCode", response.status}, {"responseHeaders", Json::array()}};
      for (const auto& h : response.headers) params["responseHeaders"].push_back({{"name", h.name}, {"value", h.value}});
      params["body"] = base64(response.body);  // moved in, not copied
      connection_->send("Fetch.fulfillRequest", std::move(params));
    };
    // Answered on the main thread (an asset, a call that ran at once): no need to wait for the loop.
    if (loop->onMainThread()) return fulfil();
    loop->post(std::move(fulfil));
  };
  scheme->handler(std::move(http), params.value("frameId", ""), std::move(respond));
}

void ChromiumWindow::holdUnanswered(const std::string& requestId, const std::string& frameId) {
  unanswered_.emplace_back(requestId, frameId);
  if (unanswered_.size() <= kMaxUnanswered) return;
  connection_->send("Fetch.failRequest", {{"requestId", unanswered_.front().first}, {"errorReason", "BlockedByClient"}});
  unanswered_.pop_front();
}

void ChromiumWindow::releaseUnanswered(const std::string& frameId) {
  std::erase_if(unanswered_, [&](const auto& held) {
    if (held.second != frameId) return false;
    connection_->send("Fetch.failRequest", {{"requestId", held.first}, {"errorReason", "BlockedByClient"}});
    return true;
  });
}

void ChromiumWindow::onBindingCalled(const Json& params, const std::string& sessionId) {
  if (params.value("name", "") != kBindingName) return;
  auto context = contexts_.find({sessionId, params.value("executionContextId", 0)});
  // A sender we cannot place is not believed.
  if (context == contexts_.end()) return;
  auto frame = frames_.find(context->second);
  if (frame == frames_.end()) return;
  // The frame may already show a later document than the one that called: an address of another origin than
  // the caller's own never counts for it; the call is then credited to the caller's origin alone.
  std::string source = frame->second.url;
  auto origin = contextOrigins_.find(context->first);
  std::string callerOrigin = origin == contextOrigins_.end() ? "null" : origin->second;
  auto url = parseUrl(source);
  if (url && url->origin() != "null" && url->origin() != callerOrigin)
    source = callerOrigin == "null" ? std::string("null") : callerOrigin + "/";
  if (events_.message) events_.message(PageMessage{params.value("payload", ""), source, context->second});
}

void ChromiumWindow::onHostWorldReport(const Json& params, const std::string& sessionId) {
  int contextId = params.value("executionContextId", 0);
  auto context = hostContexts_.find({sessionId, contextId});
  // Only the host's own world of a document we know speaks here.
  if (context == hostContexts_.end()) return;
  bool top = context->second == pageTargetId_;
  Json report = Json::parse(params.value("payload", ""), nullptr, false);
  if (!report.is_object()) return;
  if (report.contains("drag")) return onFrameDrag(report, sessionId, contextId, top);
  if (top && report.contains("window")) return onViewReport(report["window"]);
}

void ChromiumWindow::onFrameDrag(const Json& report, const std::string& sessionId, int contextId, bool top) {
  if (!window_.dragDropEnabled || !events_.fileDrag) return;
  std::string kind = report.value("drag", "");
  if (kind == "leave") {
    if (!dragInside_) return;
    unsigned generation = ++dragGeneration_;
    loop_.postDelayed(kDragLeaveGrace, [this, generation, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.lock() || finished_ || generation != dragGeneration_ || !dragInside_) return;
      dragInside_ = false;
      queueDrag(FileDrag{FileDrag::Kind::Leave, {}, 0, 0}, true);
    });
    return;
  }
  if (kind != "enter" && kind != "over" && kind != "drop") return;
  ++dragGeneration_;
  auto [x, y] = dragPosition(report, top);
  auto fill = [this, alive = std::weak_ptr<bool>(alive_)](std::shared_ptr<QueuedDrag> queued) {
    return [this, alive, queued](std::vector<std::string> paths) {
      if (!alive.lock()) return;
      queued->drag.paths = std::move(paths);
      queued->ready = true;
      flushDrags();
    };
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
  if (x11_)
    x11_->readDraggedFiles(fill(queued));
  else
    fill(queued)({});
}

std::pair<int, int> ChromiumWindow::dragPosition(const Json& report, bool top) const {
  double scale = report.value("dpr", 1.0);
  if (!(scale > 0)) scale = 1;
  const Json client = report.value("client", Json::array()), screen = report.value("screen", Json::array());
  if (top) return {static_cast<int>(std::lround(numberAt(client, 0) * scale)), static_cast<int>(std::lround(numberAt(client, 1) * scale))};
  // A framed document measures from the window's outer corner. Whatever frame the engine draws is taken as
  // even on the left, right and bottom, the rest of it on top, as a caption bar would be.
  double left = 0, above = 0;
  if (view_) {
    left = std::max(0.0, view_->outerWidth - view_->innerWidth) / 2;
    above = std::max(0.0, view_->outerHeight - view_->innerHeight - left);
  }
  return {static_cast<int>(std::lround((numberAt(screen, 0) - left) * scale)),
          static_cast<int>(std::lround((numberAt(screen, 1) - above) * scale))};
}

void ChromiumWindow::readDroppedPaths(const std::string& sessionId, int contextId, long long dropId, int count,
                                      std::function<void(std::vector<std::string>)> done) {
  if (count <= 0) return done({});
  std::string files = std::string(kDroppedFiles) + ".get(" + std::to_string(dropId) + ")";
  auto paths = std::make_shared<std::vector<std::string>>(count);
  auto left = std::make_shared<int>(count);
  auto finishOne = [this, paths, left, sessionId, contextId, dropId, done] {
    if (--*left > 0) return;
    connection_->send("Runtime.releaseObjectGroup", {{"objectGroup", kDropObjects}}, sessionId);
    connection_->send("Runtime.evaluate",
                      {{"expression", std::string(kDroppedFiles) + ".delete(" + std::to_string(dropId) + ")"},
                       {"contextId", contextId}},
                      sessionId);
    std::vector<std::string> found;
    for (auto& path : *paths)
      if (!path.empty()) found.push_back(std::move(path));
    done(std::move(found));
  };
  for (int i = 0; i < count; ++i) {
    Json params = {{"expression", files + "?.[" + std::to_string(i) + "]"}, {"contextId", contextId}, {"objectGroup", kDropObjects}};
    connection_->send("Runtime.evaluate", std::move(params), sessionId, [this, sessionId, paths, i, finishOne](const DevToolsReply& reply) {
      std::string objectId = reply.ok ? reply.result.value("result", Json::object()).value("objectId", "") : "";
      if (objectId.empty()) return finishOne();
      connection_->send("DOM.getFileInfo", {{"objectId", objectId}}, sessionId, [paths, i, finishOne](const DevToolsReply& info) {
        if (info.ok) (*paths)[i] = info.result.value("path", "");
        finishOne();
      });
    });
  }
}

std::shared_ptr<ChromiumWindow::QueuedDrag> ChromiumWindow::queueDrag(FileDrag drag, bool ready) {
  auto queued = std::make_shared<QueuedDrag>(QueuedDrag{std::move(drag), ready});
  dragQueue_.push_back(queued);
  if (ready) flushDrags();
  return queued;
}

void ChromiumWindow::flushDrags() {
  while (!dragQueue_.empty() && dragQueue_.front()->ready) {
    FileDrag drag = std::move(dragQueue_.front()->drag);
    dragQueue_.pop_front();
    if (!finished_ && events_.fileDrag) events_.fileDrag(drag);
  }
}

void ChromiumWindow::onViewReport(const Json& report) {
  ViewMetrics now;
  const Json inner = report.value("inner", Json::array()), outer = report.value("outer", Json::array());
  now.innerWidth = numberAt(inner, 0), now.innerHeight = numberAt(inner, 1);
  now.outerWidth = numberAt(outer, 0), now.outerHeight = numberAt(outer, 1);
  now.scale = report.value("dpr", 0.0);
  now.dark = report.value("dark", false);
  // A document that is only starting may not know its size yet.
  if (!(now.innerWidth > 0 && now.innerHeight > 0 && now.scale > 0)) return;
  std::optional<ViewMetrics> before = view_;
  view_ = now;
  // The first word is where things stand, not a change.
  if (!before || !events_.windowChanged || finished_) return;
  auto physical = [](const ViewMetrics& m) {
    return std::pair{static_cast<int>(std::lround(m.innerWidth * m.scale)), static_cast<int>(std::lround(m.innerHeight * m.scale))};
  };
  auto [width, height] = physical(now);
  if (now.scale != before->scale)
    events_.windowChanged(
        WindowChange{.kind = WindowChange::Kind::ScaleChanged, .width = width, .height = height, .scaleFactor = now.scale});
  if (std::pair{width, height} != physical(*before))
    events_.windowChanged(WindowChange{.kind = WindowChange::Kind::Resized, .width = width, .height = height});
  if (now.dark != before->dark) events_.windowChanged(WindowChange{.kind = WindowChange::Kind::ThemeChanged, .dark = now.dark});
}

void ChromiumWindow::onWindowChange(const WindowChange& change) {
  if (change.kind == WindowChange::Kind::Destroyed) return reportDestroyed();
  if (!finished_ && events_.windowChanged) events_.windowChanged(change);
}

void ChromiumWindow::reportDestroyed() {
  if (destroyedReported_ || finished_) return;
  destroyedReported_ = true;
  if (events_.windowChanged) events_.windowChanged(WindowChange{.kind = WindowChange::Kind::Destroyed});
}

std::string ChromiumWindow::defaultContext(const std::string& sessionId, const std::string& frameId) const {
  for (const auto& [key, frame] : contexts_)
    if (key.first == sessionId && frame == frameId) return std::to_string(key.second);
  return {};
}

void ChromiumWindow::evaluate(const std::string& script, const std::string& frameId,
                              std::function<void(Result<std::string>)> done) {
  Json params = {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}};
  std::string session = pageSession_;
  if (!frameId.empty()) {
    auto frame = frames_.find(frameId);
    if (frame == frames_.end()) return done(Error{"no such frame"});
    session = frame->second.sessionId;
    std::string context = defaultContext(session, frameId);
    if (context.empty()) return done(Error{"the frame has no document"});
    params["contextId"] = std::stoi(context);
  }
  connection_->send("Runtime.evaluate", std::move(params), session, [done](const DevToolsReply& reply) {
    if (!reply.ok) return done(Error{reply.error});
    if (auto details = reply.result.find("exceptionDetails"); details != reply.result.end()) {
      const Json& exception = details->value("exception", Json::object());
      return done(Error{exception.value("description", details->value("text", std::string("script failed")))});
    }
    const Json& value = reply.result.value("result", Json::object());
    done(value.contains("value") ? value["value"].dump() : std::string("null"));
  });
}

std::vector<FrameInfo> ChromiumWindow::frames() const {
  std::vector<FrameInfo> result;
  for (const auto& [id, frame] : frames_) result.push_back(FrameInfo{id, frame.parentId, frame.url});
  return result;
}

void ChromiumWindow::status(std::function<void(Result<WindowStatus>)> done) {
  connection_->send("Browser.getWindowForTarget", {{"targetId", pageTargetId_}}, {}, [this, done](const DevToolsReply& reply) {
    if (!reply.ok) return done(Error{"the window cannot be found: " + reply.error});
    const Json bounds = reply.result.value("bounds", Json::object());
    const char* measure =
        "[screenX, screenY, innerWidth, innerHeight, devicePixelRatio, document.hasFocus(),"
        " matchMedia('(prefers-color-scheme: dark)').matches, screen.availLeft || 0, screen.availTop || 0,"
        " screen.width, screen.height]";
    evaluate(measure, {}, [this, bounds, done](Result<std::string> measured) {
      Json m = measured ? Json::parse(*measured, nullptr, false) : Json();
      if (!m.is_array() || m.size() != 11) return done(Error{"the window cannot be measured"});
      WindowStatus status;
      status.outer = {bounds.value("left", 0), bounds.value("top", 0), bounds.value("width", 0), bounds.value("height", 0)};
      // The page fills the window; its area sits at the bottom right of whatever frame the engine draws.
      int innerW = m[2].get<int>(), innerH = m[3].get<int>();
      status.inner = {status.outer.x + status.outer.width - innerW, status.outer.y + status.outer.height - innerH, innerW, innerH};
      status.scaleFactor = m[4].get<double>();
      status.focused = m[5].get<bool>();
      status.dark = m[6].get<bool>();
      status.screen = {m[7].get<int>(), m[8].get<int>(), m[9].get<int>(), m[10].get<int>()};
      std::string state = bounds.value("windowState", "normal");
      status.maximized = state == "maximized";
      status.minimized = state == "minimized";
      status.fullscreen = state == "fullscreen";
      status.visible = !x11_ || x11_->mapped();
      done(status);
    });
  });
}

// The engine asks the user, in a bubble of its own, before a page may use a camera, a microphone, the clipboard
// and the like. A till shows no such bubble: what the host grants is granted, everything else is refused. The
// engine takes a grant for an origin pair before its refusal for everyone; names it does not know are skipped.
void ChromiumWindow::grantPermissions() {
  static const char* const kAsking[] = {"geolocation", "notifications", "camera", "microphone", "clipboard-read",
                                        "midi", "idle-detection", "local-fonts", "window-management",
                                        "keyboard-lock", "pointer-lock", "speaker-selection", "local-network-access",
                                        "captured-surface-control", "display-capture", "payment-handler"};
  for (const char* name : kAsking)
    connection_->send("Browser.setPermission", {{"permission", {{"name", name}}}, {"setting", "denied"}}, {});
  for (const auto& grant : webView_.permissionGrants)
    for (const auto& name : grant.names)
      connection_->send("Browser.setPermission",
                        {{"permission", {{"name", name}}}, {"setting", "granted"}, {"origin", grant.topOrigin},
                         {"embeddedOrigin", grant.framedOrigin}},
                        {});
}

// The window shows one page, the host's. Any other page the engine makes (a new window or tab, an internal page,
// a popup) is closed as soon as the engine reports it. Developer tools start as another kind of target and become
// a page once their window is up; they are closed too unless they are allowed.
void ChromiumWindow::onTargetSeen(const Json& target) {
  std::string id = target.value("targetId", "");
  if (id.empty() || id == pageTargetId_) return;
  bool devTools = target.value("url", "").starts_with("devtools://");
  bool page = target.value("type", "") == "page";
  if (devTools ? !webView_.devTools : page) connection_->send("Target.closeTarget", {{"targetId", id}});
}

// Developer tools for the window's page, in a window of their own: opened when there are none, closed otherwise.
void ChromiumWindow::toggleDevTools(std::function<void(Result<Unit>)> done) {
  if (!webView_.devTools) return done(Error{"developer tools are not available in this build"});
  auto answered = [done](const DevToolsReply& reply) { reply.ok ? done(Unit{}) : done(Error{reply.error}); };
  connection_->send("Target.getDevToolsTarget", {{"targetId", pageTargetId_}}, {},
                    [this, answered](const DevToolsReply& reply) {
                      std::string open = reply.ok ? reply.result.value("targetId", "") : "";
                      if (open.empty())
                        return connection_->send("Target.openDevTools", {{"targetId", pageTargetId_}}, {}, answered);
                      connection_->send("Target.closeTarget", {{"targetId", open}}, {}, answered);
                    });
}

void ChromiumWindow::perform(WindowAction action, std::function<void(Result<Unit>)> done) {
  auto withState = [this, done](const char* state) {
    connection_->send("Browser.getWindowForTarget", {{"targetId", pageTargetId_}}, {}, [this, done, state](const DevToolsReply& reply) {
      if (!reply.ok) return done(Error{"the window cannot be found: " + reply.error});
      connection_->send("Browser.setWindowBounds",
                        {{"windowId", reply.result.value("windowId", 0)}, {"bounds", {{"windowState", state}}}}, {},
                        [done](const DevToolsReply& set) { set.ok ? done(Unit{}) : done(Error{set.error}); });
    });
  };
  switch (action) {
    case WindowAction::Minimize: return withState("minimized");
    case WindowAction::Maximize: return withState("maximized");
    case WindowAction::Unmaximize: return withState("normal");
    case WindowAction::Focus:
      if (x11_) x11_->raise();
      return connection_->send("Page.bringToFront", {}, pageSession_,
                               [done](const DevToolsReply& r) { r.ok ? done(Unit{}) : done(Error{r.error}); });
    case WindowAction::ToggleDevTools: return toggleDevTools(std::move(done));
    case WindowAction::Show:
    case WindowAction::Hide:
      if (!x11_) return done(Error{"this window cannot be shown or hidden"});
      x11_->setMapped(action == WindowAction::Show);
      return done(Unit{});
  }
}

void ChromiumWindow::sendToFrame(const std::string& frameId, const std::string& method, Json params,
                                 DevToolsConnection::ReplyHandler done) {
  auto frame = frames_.find(frameId);
  connection_->send(method, std::move(params), frame == frames_.end() ? pageSession_ : frame->second.sessionId, std::move(done));
}

void ChromiumWindow::setTitle(const std::string& title) {
  window_title_ = title;
  if (x11_) x11_->setTitle(title);
}

std::uintptr_t ChromiumWindow::nativeHandle() const { return x11_ ? x11_->windowId() : 0; }

void ChromiumWindow::setOffline(bool offline) {
  offline_ = offline;
  for (const auto& [session, info] : sessions_) {
    connection_->send("Network.enable", {}, session);
    connection_->send("Network.emulateNetworkConditions",
                      {{"offline", offline}, {"latency", 0}, {"downloadThroughput", -1}, {"uploadThroughput", -1}}, session);
  }
}

void ChromiumWindow::sendToPage(const std::string& method, Json params, DevToolsConnection::ReplyHandler done) {
  connection_->send(method, std::move(params), pageSession_, std::move(done));
}

void ChromiumWindow::sendToBrowser(const std::string& method, Json params, DevToolsConnection::ReplyHandler done) {
  connection_->send(method, std::move(params), {}, std::move(done));
}

pid_t ChromiumWindow::enginePid() const { return process_ ? process_->pid() : -1; }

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
  loop_.postDelayed(3s, [this, reason, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.lock()) fail(reason);
  });
}

void ChromiumWindow::fail(const std::string& reason) {
  if (finished_) return;
  finished_ = true;
  if (events_.failed) events_.failed(reason);
}

void ChromiumWindow::close() {
  if (!connection_->closed() && process_->running()) connection_->send("Browser.close");
  finished_ = true;
}

ChromiumWindow::~ChromiumWindow() {
  *alive_ = false;
  watch_.reset();
  finished_ = true;
  x11_.reset();
  if (process_ && process_->running()) {
    if (!connection_->closed()) connection_->send("Browser.close");
    // Give the engine a moment to close its profile cleanly before it is killed.
    process_->waitForExit(2s);
  }
  connection_.reset();
  process_.reset();
}

}  // namespace palumeno::platform::linuxos
