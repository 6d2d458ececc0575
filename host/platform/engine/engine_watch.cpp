#include "platform/engine/engine_watch.hpp"

#include <utility>
#include <vector>

namespace palumeno::platform::engine {
namespace {

using namespace std::chrono_literals;
constexpr auto kTick = 1s;
// Long enough for a page that was started again to load its document and answer.
constexpr auto kRecoveryGrace = 10s;

}  // namespace

EngineWatch::EngineWatch(EventLoop& loop, DevToolsChannel& connection, Limits limits, std::function<void()> browserHung,
                         std::function<void(const std::string&)> rendererHung,
                         std::function<void(const std::string&)> rendererAnswered)
    : loop_(loop),
      connection_(connection),
      limits_(limits),
      browserHung_(std::move(browserHung)),
      rendererHung_(std::move(rendererHung)),
      rendererAnswered_(std::move(rendererAnswered)) {
  loop_.postDelayed(kTick, whileAlive_([this] { tick(); }));
}

EngineWatch::~EngineWatch() = default;

void EngineWatch::watch(const std::string& sessionId) { renderers_.try_emplace(sessionId); }

void EngineWatch::forget(const std::string& sessionId) { renderers_.erase(sessionId); }

void EngineWatch::excuse(const std::string& sessionId) {
  auto it = renderers_.find(sessionId);
  if (it == renderers_.end()) return;
  it->second.waiting = false;
  it->second.hung = false;
  ++it->second.generation;  // an answer to the old question no longer counts
  it->second.excusedUntil = std::chrono::steady_clock::now() + kRecoveryGrace;
}

void EngineWatch::ask(const std::string& sessionId, Probe& probe) {
  probe.waiting = true;
  probe.sent = std::chrono::steady_clock::now();
  unsigned generation = ++probe.generation;
  // Any answer will do, an error included: a renderer that answers is alive, and a page that went away is the
  // business of whoever saw it go.
  auto answered = whileAlive_([this, sessionId, generation](const DevToolsReply&) {
    Probe* probe = sessionId.empty() ? &browser_ : nullptr;
    if (!probe)
      if (auto it = renderers_.find(sessionId); it != renderers_.end()) probe = &it->second;
    if (!probe || probe->generation != generation) return;
    probe->waiting = false;
    if (std::exchange(probe->hung, false)) rendererAnswered_(sessionId);
  });
  if (sessionId.empty())
    connection_.send("Browser.getVersion", {}, {}, answered);
  else
    connection_.send("Runtime.evaluate", {{"expression", "0"}}, sessionId, answered);
}

void EngineWatch::tick() {
  if (connection_.closed()) return;
  auto now = std::chrono::steady_clock::now();
  // A late tick means the host itself was busy (a large message, a slow machine): the answers may be waiting
  // unread in the pipe, so the questions count from now.
  if (now - std::exchange(lastTick_, now) > 3 * kTick) {
    browser_.sent = now;
    for (auto& [sessionId, probe] : renderers_) probe.sent = now;
  }
  if (limits_.browser.count() > 0) {
    if (browser_.waiting && now - browser_.sent > limits_.browser) return browserHung_();
    if (!browser_.waiting) ask({}, browser_);
  }
  std::vector<std::string> hung;
  for (auto& [sessionId, probe] : renderers_) {
    if (now < probe.excusedUntil || probe.hung) continue;
    if (probe.waiting && now - probe.sent > limits_.renderer)
      hung.push_back(sessionId);
    else if (!probe.waiting)
      ask(sessionId, probe);
  }
  // Reported once; the owner may excuse it (to start it again) or leave it to answer late.
  for (const auto& sessionId : hung) {
    auto it = renderers_.find(sessionId);
    if (it == renderers_.end()) continue;  // forgotten by an earlier report's owner
    it->second.hung = true;
    rendererHung_(sessionId);
  }
  loop_.postDelayed(kTick, whileAlive_([this] { tick(); }));
}

}  // namespace palumeno::platform::engine
