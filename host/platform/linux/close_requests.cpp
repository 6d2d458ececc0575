#include "platform/linux/close_requests.hpp"

namespace palumeno::platform::linuxos {
namespace {

using Clock = std::chrono::steady_clock;
// A navigation's question follows its announcement at once, unless the document is busy for a while.
constexpr auto kAnnouncementLasts = std::chrono::seconds(10);
// The most frames remembered with a navigation under way: a page that keeps asking cannot grow the list.
constexpr std::size_t kMaxAnnounced = 64;
// How long the pages' listeners get when the top document does not answer.
constexpr auto kListenersGrace = std::chrono::seconds(2);

}  // namespace

CloseRequests::CloseRequests(EventLoop& loop, DevToolsConnection& connection, const PageTarget& page, Wiring wiring)
    : loop_(loop), connection_(connection), page_(page), wiring_(std::move(wiring)) {}

CloseRequests::~CloseRequests() { *alive_ = false; }

void CloseRequests::onNavigationAnnounced(const Json& params) {
  std::string frameId = params.value("frameId", "");
  if (frameId.empty()) return;
  auto now = Clock::now();
  std::erase_if(announced_, [now](const auto& entry) { return entry.second <= now; });
  if (announced_.size() >= kMaxAnnounced) announced_.erase(announced_.begin());
  announced_[frameId] = now + kAnnouncementLasts;
}

void CloseRequests::onNavigated(const std::string& frameId) { announced_.erase(frameId); }

bool CloseRequests::navigationAnnounced(const std::string& frameId) {
  // A document leaves when its own frame or the top document moves.
  for (const auto& frame : {frameId, page_.targetId}) {
    auto entry = announced_.find(frame);
    if (entry == announced_.end()) continue;
    bool current = entry->second > Clock::now();
    announced_.erase(entry);
    if (current) return true;
  }
  return false;
}

void CloseRequests::onBeforeUnload(const Json& params, const std::string& sessionId) {
  std::string frameId = params.value("frameId", "");
  bool leaving = !frameId.empty() && navigationAnnounced(frameId);
  // The window stays until the pages have heard of the close; the host closes it then.
  connection_.send("Page.handleJavaScriptDialog", {{"accept", leaving}}, sessionId);
  if (leaving || closing_) return;
  closing_ = true;
  if (wiring_.requested) wiring_.requested();
  // The top document runs what the host sent it in order: once it answers this, the listeners have run.
  auto once = std::make_shared<bool>(false);
  auto close = [this, once, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.lock() || std::exchange(*once, true)) return;
    closeWindow();
  };
  connection_.send("Runtime.evaluate", {{"expression", "0"}}, page_.sessionId,
                   [close](const DevToolsReply&) { close(); });
  loop_.postDelayed(std::chrono::duration_cast<std::chrono::milliseconds>(kListenersGrace), close);
}

void CloseRequests::closeWindow() {
  // The engine ends as when its last window is closed, and the window reports its close as usual.
  if (!connection_.closed()) connection_.send("Browser.close");
}

}  // namespace palumeno::platform::linuxos
