#pragma once
// The framed service's start document, from its request to its parsed content. A service that answers it with an
// error of its own, with nothing, or not at all would leave the till showing a server's error page or white; the
// window reports each such load so that the shell page covers it and tries again, and reports the load that
// finally holds something. What the service shows later, inside its own pages, is its own business.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/event_loop.hpp"
#include "platform/web_view_window.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

// The shell page asks the service again no sooner than this after a fault, however short its Retry-After, and
// no later than this however long, so that a till comes back within moments of its service.
inline constexpr std::chrono::seconds kShortestRetryAfter{1};
inline constexpr std::chrono::seconds kLongestRetryAfter{120};

// The statuses that say the service cannot serve the till now; any other answer is the service's own page.
bool serviceFaultStatus(int status);

class StartDocumentWatch {
 public:
  StartDocumentWatch(EventLoop& loop, DevToolsChannel& channel, const PageTarget& page, const WebViewSpec& webView,
                     const WindowEvents& events);
  ~StartDocumentWatch();
  StartDocumentWatch(const StartDocumentWatch&) = delete;
  StartDocumentWatch& operator=(const StartDocumentWatch&) = delete;

  // A frame's document request from the web, paused before it is sent (Fetch.requestPaused). True when it is the
  // start document's, or a redirect of it: it has then been sent on, with its answer paused for the host too.
  bool onRequest(const Json& params, const std::string& sessionId);
  // A request paused with the head of its answer (Fetch.requestPaused at the response stage); it goes on.
  void onResponse(const Json& params, const std::string& sessionId);
  // A frame committed a document of the web: whatever answered it (the network, a service worker, a cache), it was
  // answered, and its content decides.
  void onCommitted(const std::string& frameId);
  // The host's world of a frame tells, once its document is parsed, whether the document holds anything.
  void onParsed(const std::string& frameId, bool empty);
  void onFrameGone(const std::string& frameId);

 private:
  struct Load {
    std::string requestId, frameId;
    bool answered = false;  // its answer's head came, and it was no fault
    std::uint64_t number = 0;
  };
  void report(const ServiceFault& fault);

  EventLoop& loop_;
  DevToolsChannel& channel_;
  const PageTarget& page_;
  const WebViewSpec& webView_;
  const WindowEvents& events_;
  std::optional<Load> load_;
  std::uint64_t loads_ = 0;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
