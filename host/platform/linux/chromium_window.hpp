#pragma once
// A window of the host: one engine process showing one app window, driven over the DevTools pipe.
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/event_loop.hpp"
#include "platform/linux/devtools_connection.hpp"
#include "platform/linux/engine_options.hpp"
#include "platform/linux/engine_process.hpp"
#include "platform/linux/engine_watch.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::linuxos {

class X11WindowGuard;

class ChromiumWindow final : public WebViewWindow {
 public:
  static Result<std::unique_ptr<ChromiumWindow>> open(EventLoop& loop, const EngineOptions& options,
                                                      const std::filesystem::path& engine, const WindowSpec& window,
                                                      WebViewSpec webView, WindowEvents events);
  ~ChromiumWindow() override;

  void evaluate(const std::string& script, const std::string& frameId,
                std::function<void(Result<std::string>)> done) override;
  std::vector<FrameInfo> frames() const override;
  void close() override;
  void status(std::function<void(Result<WindowStatus>)> done) override;
  void perform(WindowAction action, std::function<void(Result<Unit>)> done) override;
  void setTitle(const std::string& title) override;
  std::uintptr_t nativeHandle() const override;

  // For tests: the engine's own network emulation, on every frame's session.
  void setOffline(bool offline);
  // For tests: a raw protocol command on the top page's session.
  void sendToPage(const std::string& method, Json params, DevToolsConnection::ReplyHandler done);
  // The same to the engine itself, on no session.
  void sendToBrowser(const std::string& method, Json params, DevToolsConnection::ReplyHandler done);
  // The same on the session of a frame's document (the page's own when the frame runs in the page's process).
  void sendToFrame(const std::string& frameId, const std::string& method, Json params, DevToolsConnection::ReplyHandler done);
  pid_t enginePid() const;

 private:
  struct Session {
    std::string targetId;
    std::string type;
  };
  struct Frame {
    std::string parentId;
    std::string url;
    std::string sessionId;  // the session whose renderer runs the frame
  };

  ChromiumWindow(EventLoop& loop, const EngineOptions& options, const WindowSpec& window, WebViewSpec webView,
                 WindowEvents events);
  void onEvent(const std::string& method, const Json& params, const std::string& sessionId);
  void findPageTarget(int attempt);
  void attachPage(const std::string& targetId);
  void prepareSession(const std::string& sessionId, std::function<void()> ready);
  void placeWindow(int attempt);
  void onChildAttached(const Json& params);
  void onTargetSeen(const Json& target);
  void grantPermissions();
  void toggleDevTools(std::function<void(Result<Unit>)> done);
  void onRendererCrashed(const std::string& sessionId);
  void onRendererHung(const std::string& sessionId);
  void onRequestPaused(const Json& params);
  void onNavigationRequested(const Json& params, const std::string& sessionId);
  // A frame and what the host kept for it, once the frame is gone.
  void forgetFrame(const std::string& frameId);
  // Sends the top document to the shell page's start address.
  void loadShellPage();
  // The private scheme that serves the address, if any.
  const PrivateScheme* privateScheme(const std::string& url) const;
  void onBindingCalled(const Json& params, const std::string& sessionId);
  void onFrameNavigated(const Json& frame, const std::string& sessionId);
  void onDetached(const std::string& sessionId);
  void onEngineExit(int waitStatus);
  void onConnectionClosed();
  void fail(const std::string& reason);
  void failUnlessEngineEnds(const std::string& reason);
  std::string defaultContext(const std::string& sessionId, const std::string& frameId) const;

  // Reports of the host's own world: file drags in any frame, the web view's size, scale and theme from the top.
  void onHostWorldReport(const Json& params, const std::string& sessionId);
  void onFrameDrag(const Json& report, const std::string& sessionId, int contextId, bool top);
  void onViewReport(const Json& report);
  void onWindowChange(const WindowChange& change);
  void reportDestroyed();
  std::pair<int, int> dragPosition(const Json& report, bool top) const;
  void readDroppedPaths(const std::string& sessionId, int contextId, long long dropId, int count,
                        std::function<void(std::vector<std::string>)> done);
  // Drags go out in the order they happened, though their paths come in later.
  struct QueuedDrag {
    FileDrag drag;
    bool ready = false;
  };
  std::shared_ptr<QueuedDrag> queueDrag(FileDrag drag, bool ready);
  void flushDrags();

  EventLoop& loop_;
  EngineOptions options_;
  WindowSpec window_;
  WebViewSpec webView_;
  WindowEvents events_;
  std::string window_title_;
  std::unique_ptr<EngineProcess> process_;
  std::unique_ptr<DevToolsConnection> connection_;
  std::unique_ptr<X11WindowGuard> x11_;
  std::unique_ptr<EngineWatch> watch_;
  std::string pageTargetId_;
  std::string pageSession_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, Frame> frames_;
  // (session, execution context id) -> frame id, main worlds only.
  std::map<std::pair<std::string, int>, std::string> contexts_;
  // The origin each page context was created for: a call is credited to the document that sent it, never to a
  // later one of its frame.
  std::map<std::pair<std::string, int>, std::string> contextOrigins_;
  // (session, execution context id) -> frame id, the host's own world only.
  std::map<std::pair<std::string, int>, std::string> hostContexts_;
  std::deque<std::shared_ptr<QueuedDrag>> dragQueue_;
  bool dragInside_ = false;
  unsigned dragGeneration_ = 0;  // a leave waits a moment; anything newer cancels it
  // What the top document last said of the web view, in its CSS pixels.
  struct ViewMetrics {
    double innerWidth = 0, innerHeight = 0, outerWidth = 0, outerHeight = 0, scale = 1;
    bool dark = false;
  };
  std::optional<ViewMetrics> view_;
  bool destroyedReported_ = false;
  bool offline_ = false;
  bool navigated_ = false;  // the placeholder has made way for the start page
  bool pageReady_ = false;  // the page session has its scripts, bindings and frame attachment
  std::vector<Json> heldRequests_;  // intercepted before the page session was ready
  // Addresses that a frame other than the shell page asked the top document to go to, refused when their
  // request comes; a few (an address may be megabytes long), since a request that never comes leaves its
  // entry behind.
  std::set<std::string> refusedTopNavigations_;
  static constexpr std::size_t kMaxRefusedNavigations = 16;
  // Requests that their handler chose never to answer (a call with a wrong key), oldest first, with their
  // frames: the engine keeps each until it is told, so they are let go when their frame goes and beyond a cap.
  std::deque<std::pair<std::string, std::string>> unanswered_;
  void holdUnanswered(const std::string& requestId, const std::string& frameId);
  void releaseUnanswered(const std::string& frameId);
  bool finished_ = false;  // closed, failed or ended by the user: no more events
  std::shared_ptr<bool> alive_;
};

}  // namespace palumeno::platform::linuxos
