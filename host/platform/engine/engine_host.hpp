#pragma once
// The engine's side of a window, assembled once for every system: the documents and frames, the private schemes'
// interception, stuck pages and field menus (and, where the host drives the whole browser, file drags, close
// requests and the engine's other targets); the set-up of every session, a framed process attached or gone, a
// crashed renderer; and the protocol's events, each handed to the part that looks after it. What only the window
// can do comes through its wiring.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/close_requests.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/document_registry.hpp"
#include "platform/engine/engine_targets.hpp"
#include "platform/engine/field_menus.hpp"
#include "platform/engine/file_drags.hpp"
#include "platform/engine/page_documents.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/engine/scheme_interception.hpp"
#include "platform/engine/stuck_pages.hpp"
#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

class EngineHost {
 public:
  struct Settings {
    StuckPages::Limits limits{};
    // The documents report file drags through the host's world, and the window takes them.
    bool dragDrop = false;
    // The channel's own session (the empty one) is the top page's, as a runtime's web view gives it, not the
    // browser's: every target attached on it is one of the page's.
    bool channelIsPage = false;
    // The private schemes are intercepted on each session, as part of its set-up, not once for the browser.
    bool schemesPerSession = false;
    // The system's runtime reports its top page's failures itself: the host neither watches the top page nor
    // reloads it when its renderer crashes.
    bool runtimeReportsTopPage = false;
    // The host drives the engine's browser itself: the engine's other targets, and the window's close, which
    // shows as the pages' beforeunload question.
    bool drivesBrowser = false;
  };
  struct Wiring {
    // The window is closed, failed or ended: nothing more is done for it.
    std::function<bool()> finished;
    // The window cannot go on.
    std::function<void(const std::string& reason)> fail;
    // What follows is absent where the system has none of it.
    // A renderer the host ended with the protocol's Page.crash: anything more the window does to make sure.
    std::function<void(const std::string& sessionId)> rendererEnded = nullptr;
    // Each event is the window's to see first: true when it took it.
    std::function<bool(const std::string& method, Json& params, const std::string& sessionId)> ownEvent = nullptr;
    // The top document's report of the web view's size, scale and theme.
    std::function<void(const Json& view)> viewReport = nullptr;
    // What the top document last said of the web view, and the files of the drag in progress (for drags).
    std::function<std::optional<ViewMetrics>()> view = nullptr;
    std::function<void(FileDrags::Paths)> readDraggedFiles = nullptr;
    FieldMenus::Show showFieldMenu = nullptr;
    // The top page's session went without the host closing it: the user closed the window.
    std::function<void()> topDetached = nullptr;
  };
  EngineHost(EventLoop& loop, DevToolsChannel& channel, const WebViewSpec& webView, const WindowEvents& events,
             Settings settings, Wiring wiring);
  ~EngineHost();
  EngineHost(const EngineHost&) = delete;
  EngineHost& operator=(const EngineHost&) = delete;

  // The engine's page that is the window, before the host attaches it.
  void pageFound(const std::string& targetId);
  // The page is attached on `sessionId`: its session is set up, then the top document goes to the shell page
  // and `started` runs.
  void pageAttached(const std::string& sessionId, std::function<void()> started);
  // Sends the top document to the shell page again.
  void loadShellPage();
  // An event of the engine, on the session it came on.
  void onEvent(const std::string& method, Json& params, const std::string& sessionId);

  void evaluate(const std::string& script, const std::string& frameId, std::function<void(Result<std::string>)> done);
  std::vector<FrameInfo> frames() const;
  void answerBusyFrames(BusyFrameChoice choice);
  // Runs a script in the host's own world of a frame (see askHostWorld), for as long as the host lives.
  using AskHostWorld =
      std::function<void(const std::string& frameId, const std::string& script, std::function<void(const Json*)>)>;
  AskHostWorld hostWorld();
  // The shell page's own origin and the framed service's: the ones whose clicks may save a file.
  std::vector<std::string> ownOrigins() const;
  // The engine's network emulation, on every session now and on each one set up from now on.
  void setOffline(bool offline);

  const PageTarget& page() const { return page_; }
  const DocumentRegistry& documents() const { return documents_; }

 private:
  void prepareSession(const std::string& sessionId, std::function<void()> ready);
  void onHostWorldReport(const Json& report, const std::string& frameId, const std::string& sessionId, int contextId);
  // engine_host_events.cpp
  void onChildAttached(const Json& params);
  void onDetached(const std::string& sessionId);
  void onRendererCrashed(const std::string& sessionId);
  bool finished() const { return wiring_.finished && wiring_.finished(); }

  DevToolsChannel& channel_;
  const WebViewSpec& webView_;
  const WindowEvents& events_;
  Settings settings_;
  Wiring wiring_;
  bool started_ = false;  // the top document has been sent to the shell page
  bool offline_ = false;
  PageTarget page_;
  DocumentRegistry documents_;
  std::unique_ptr<SchemeInterception> schemes_;
  std::unique_ptr<PageDocuments> pageDocuments_;
  std::unique_ptr<StuckPages> stuck_;
  std::unique_ptr<FieldMenus> fieldMenus_;
  std::unique_ptr<FileDrags> drags_;
  std::unique_ptr<CloseRequests> closes_;
  std::unique_ptr<EngineTargets> targets_;
};

}  // namespace palumeno::platform::engine
