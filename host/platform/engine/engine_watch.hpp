#pragma once
// Tells a dead engine from a busy page. The browser process answers the host at once whatever its pages do, so
// a question it leaves unanswered for long means the engine is gone; a page's renderer that stops answering
// is that page alone: its owner decides whether to start it again or to wait for it, and hears when it answers.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.hpp"
#include "platform/engine/devtools_channel.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

class EngineWatch {
 public:
  struct Limits {
    std::chrono::milliseconds browser;  // zero: the browser process is not asked
    std::chrono::milliseconds renderer;
  };
  EngineWatch(EventLoop& loop, DevToolsChannel& connection, Limits limits, std::function<void()> browserHung,
              std::function<void(const std::string& sessionId)> rendererHung,
              std::function<void(const std::string& sessionId)> rendererAnswered);
  ~EngineWatch();
  EngineWatch(const EngineWatch&) = delete;
  EngineWatch& operator=(const EngineWatch&) = delete;

  // The page behind this session is watched from now on, until it is forgotten.
  void watch(const std::string& sessionId);
  void forget(const std::string& sessionId);
  // The session's page is being started again: it is not judged until its new document has had time to come.
  void excuse(const std::string& sessionId);

 private:
  struct Probe {
    std::chrono::steady_clock::time_point sent{};
    std::chrono::steady_clock::time_point excusedUntil{};
    unsigned generation = 0;
    bool waiting = false;
    bool hung = false;  // reported; its question stays open, and its answer is news
  };
  void tick();
  void ask(const std::string& sessionId, Probe& probe);

  EventLoop& loop_;
  DevToolsChannel& connection_;
  Limits limits_;
  std::function<void()> browserHung_;
  std::function<void(const std::string&)> rendererHung_;
  std::function<void(const std::string&)> rendererAnswered_;
  Probe browser_;
  std::chrono::steady_clock::time_point lastTick_ = std::chrono::steady_clock::now();
  std::map<std::string, Probe> renderers_;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
