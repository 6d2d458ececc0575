#pragma once
// The cashier's or the window manager's close of the till, told apart from a document that leaves. The engine
// closes its window without telling the host, but before it does it asks the documents that listen for
// beforeunload, if a person has used them: the cashier's first click or key anywhere in the till counts for the
// shell page too. The host's world listens in the top document, so a close shows as a beforeunload question.
//
// A navigation announces itself (Page.frameRequestedNavigation, Page.frameStartedNavigating); the close does not.
// The announcement of a frame's move of the top comes from the frame's own process and may reach the host just
// after the top's question, so an unannounced question is held a moment for it. A question that a navigation
// announced is that navigation's and is allowed; one still unannounced after the wait is the close. The host keeps
// the window for the moment it takes to tell the pages (host://close-requested) and then closes it: no page can
// hold the till open. A till closed before anyone used it closes at once, unheard: the host does not mark the
// shell page as used itself, since that would also let the shell page's scripts act as if the cashier had clicked.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/page_target.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

// How long the pages' listeners of a close get when the top document does not answer.
inline constexpr std::chrono::milliseconds kCloseListenersGrace{2000};

class CloseRequests {
 public:
  struct Wiring {
    std::function<void()> requested;  // tells the pages; their listeners run before the window closes
  };
  CloseRequests(EventLoop& loop, DevToolsChannel& connection, const PageTarget& page, Wiring wiring);
  CloseRequests(const CloseRequests&) = delete;
  CloseRequests& operator=(const CloseRequests&) = delete;
  ~CloseRequests();

  // Page.frameRequestedNavigation and Page.frameStartedNavigating, on any session.
  void onNavigationAnnounced(const Json& params);
  // A frame's new document is in: its navigation asks nothing more.
  void onNavigated(const std::string& frameId);
  // A beforeunload question of any document: answered here, at once or after the wait for its announcement.
  void onBeforeUnload(const Json& params, const std::string& sessionId);

 private:
  struct Question {
    std::string frameId;
    std::string sessionId;
    std::uint64_t number = 0;
  };
  bool takeAnnouncement(const std::string& frameId);
  void answer(const Question& question, bool leaving);
  void closeWindow();

  EventLoop& loop_;
  DevToolsChannel& connection_;
  const PageTarget& page_;
  Wiring wiring_;
  // Frames with a navigation under way, until the engine's question for it, its new document or a few seconds.
  std::map<std::string, std::chrono::steady_clock::time_point> announced_;
  // Questions that no announcement explains yet.
  std::vector<Question> held_;
  std::uint64_t questions_ = 0;
  bool closing_ = false;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
