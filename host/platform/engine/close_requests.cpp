#include "platform/engine/close_requests.hpp"

#include <algorithm>

namespace palumeno::platform::engine {
namespace {

using Clock = std::chrono::steady_clock;
// A navigation's question follows its announcement at once, unless the document is busy for a while.
constexpr auto kAnnouncementLasts = std::chrono::seconds(10);
// How long a question waits for an announcement from another process before it is taken for the close.
constexpr auto kAnnouncementWait = std::chrono::milliseconds(1000);
// The most frames remembered with a navigation under way, and the most questions held: a page that keeps
// asking cannot grow either list.
constexpr std::size_t kMaxAnnounced = 64;
constexpr std::size_t kMaxHeld = 16;

}  // namespace

CloseRequests::CloseRequests(EventLoop& loop, DevToolsChannel& connection, const PageTarget& page, Wiring wiring)
    : loop_(loop), connection_(connection), page_(page), wiring_(std::move(wiring)) {}

CloseRequests::~CloseRequests() = default;

void CloseRequests::onNavigationAnnounced(const Json& params) {
  std::string frameId = params.value("frameId", "");
  if (frameId.empty()) return;
  // A held question of this frame, or of any document when the top moves, was this navigation's.
  auto explained = [&](const Question& q) { return q.frameId == frameId || frameId == page_.targetId; };
  auto first = std::stable_partition(held_.begin(), held_.end(), [&](const Question& q) { return !explained(q); });
  if (first != held_.end()) {
    std::vector<Question> answered(first, held_.end());
    held_.erase(first, held_.end());
    for (const auto& question : answered) answer(question, true);
    return;
  }
  auto now = Clock::now();
  std::erase_if(announced_, [now](const auto& entry) { return entry.second <= now; });
  if (announced_.size() >= kMaxAnnounced) announced_.erase(announced_.begin());
  announced_[frameId] = now + kAnnouncementLasts;
}

void CloseRequests::onNavigated(const std::string& frameId) { announced_.erase(frameId); }

bool CloseRequests::takeAnnouncement(const std::string& frameId) {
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
  Question question{.frameId = params.value("frameId", ""), .sessionId = sessionId, .number = ++questions_};
  if (question.frameId.empty() || closing_) return answer(question, false);
  if (takeAnnouncement(question.frameId)) return answer(question, true);
  // Beyond the cap a question is let through: taken for a close, it would close the till.
  if (held_.size() >= kMaxHeld) return answer(question, true);
  held_.push_back(question);
  loop_.postDelayed(kAnnouncementWait, whileAlive_([this, number = question.number] {
                      auto held = std::find_if(held_.begin(), held_.end(),
                                               [number](const Question& q) { return q.number == number; });
                      if (held == held_.end()) return;
                      Question unexplained = *held;
                      held_.erase(held);
                      answer(unexplained, false);
                    }));
}

void CloseRequests::answer(const Question& question, bool leaving) {
  // The window stays until the pages have heard of the close; the host closes it then.
  connection_.send("Page.handleJavaScriptDialog", {{"accept", leaving}}, question.sessionId);
  if (leaving || question.frameId.empty() || std::exchange(closing_, true)) return;
  if (wiring_.requested) wiring_.requested();
  // The top document runs what the host sent it in order: once it answers this, the listeners have run.
  auto once = std::make_shared<bool>(false);
  auto close = whileAlive_([this, once] {
    if (std::exchange(*once, true)) return;
    closeWindow();
  });
  connection_.send("Runtime.evaluate", {{"expression", "0"}}, page_.sessionId,
                   [close](const DevToolsReply&) { close(); });
  loop_.postDelayed(kCloseListenersGrace, close);
}

void CloseRequests::closeWindow() {
  // The engine ends as when its last window is closed, and the window reports its close as usual.
  if (!connection_.closed()) connection_.send("Browser.close");
}

}  // namespace palumeno::platform::engine
