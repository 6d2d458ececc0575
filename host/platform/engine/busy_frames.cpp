#include "platform/engine/busy_frames.hpp"

#include <utility>

namespace palumeno::platform::engine {

BusyFrames::BusyFrames(EventLoop& loop, std::chrono::milliseconds grace, Restart restart)
    : loop_(loop), grace_(grace), restart_(std::move(restart)) {}

BusyFrames::~BusyFrames() = default;

void BusyFrames::busy(const std::string& sessionId, const std::string& frameId) {
  Busy& entry = sessions_[sessionId];
  entry.frameId = frameId;
  startGrace(sessionId, entry);
}

void BusyFrames::startGrace(const std::string& sessionId, Busy& entry) {
  // A later period, or an answer, makes this one's end count for nothing.
  unsigned generation = entry.generation = ++generations_;
  loop_.postDelayed(grace_, whileAlive_([this, sessionId, generation] {
                      auto it = sessions_.find(sessionId);
                      if (it == sessions_.end() || it->second.generation != generation) return;
                      std::string frameId = std::move(it->second.frameId);
                      sessions_.erase(it);
                      restart_(sessionId, frameId);
                    }));
}

std::optional<std::string> BusyFrames::settled(const std::string& sessionId) {
  auto it = sessions_.find(sessionId);
  if (it == sessions_.end()) return std::nullopt;
  std::string frameId = std::move(it->second.frameId);
  sessions_.erase(it);
  return frameId;
}

void BusyFrames::keepWaiting() {
  for (auto& [sessionId, entry] : sessions_) startGrace(sessionId, entry);
}

void BusyFrames::restartAll() {
  for (auto& [sessionId, entry] : std::exchange(sessions_, {})) restart_(sessionId, entry.frameId);
}

}  // namespace palumeno::platform::engine
