#pragma once
// The requests the engine pauses for the host: those to the private schemes go to their handlers, and the top
// document, which is the shell page, goes nowhere else.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/event_loop.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/web_view_window.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

class SchemeInterception {
 public:
  // `finished` tells that the window is closed, failed or ended: nothing more is sent for it.
  SchemeInterception(EventLoop& loop, DevToolsChannel& connection, const PageTarget& page, const WebViewSpec& webView,
                     std::function<bool()> finished);
  ~SchemeInterception();
  SchemeInterception(const SchemeInterception&) = delete;
  SchemeInterception& operator=(const SchemeInterception&) = delete;

  // Has the engine pause the requests of every frame that `sessionId` reaches for the host (every frame, when
  // it is the browser's); `enabled` runs once it does.
  void enable(const std::string& sessionId, std::function<void()> enabled);
  // Fetch.requestPaused, on the session that paused the request: its answer goes there.
  void onRequestPaused(Json& params, const std::string& sessionId);
  // The page session has its scripts, bindings and frame attachment: the requests held until then go on.
  void pageReady();
  // Page.frameRequestedNavigation, on the session of the frame that asked.
  void onNavigationRequested(const Json& params, const std::string& sessionId);
  // Sends the top document to the shell page's start address.
  void loadShellPage();
  // The private scheme that serves the address, if any.
  const PrivateScheme* privateScheme(const std::string& url) const;
  // The frame is gone: the requests of it that were never answered are let go.
  void releaseUnanswered(const std::string& frameId);

 private:
  struct Paused {
    std::string requestId, frameId, sessionId;
  };
  void holdUnanswered(Paused request);
  void fail(const Paused& request, const char* reason);
  void sendShellPage(std::uint64_t load, int attempt);

  EventLoop& loop_;
  DevToolsChannel& connection_;
  const PageTarget& page_;
  const WebViewSpec& webView_;
  std::function<bool()> finished_;
  bool pageReady_ = false;  // the page session has its scripts, bindings and frame attachment
  std::vector<std::pair<Json, std::string>> heldRequests_;  // intercepted before the page session was ready
  // Addresses that a frame other than the shell page asked the top document to go to, refused when their
  // request comes; a few (an address may be megabytes long), since a request that never comes leaves its
  // entry behind.
  std::set<std::string> refusedTopNavigations_;
  static constexpr std::size_t kMaxRefusedNavigations = 16;
  // Requests that their handler chose never to answer (a call with a wrong key), oldest first, with their
  // frames: the engine keeps each until it is told, so they are let go when their frame goes and beyond a cap.
  std::deque<Paused> unanswered_;
  std::uint64_t shellLoads_ = 0;  // the host's latest navigation to the shell page
  static constexpr int kShellPageAttempts = 5;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
