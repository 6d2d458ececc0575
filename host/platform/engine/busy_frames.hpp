#pragma once
// Framed documents whose renderer is busy for long but left running: a till's hosted application may compute
// for a while, and ending it would lose the sale it holds. Each is given a grace period; one that still gives no
// answer at its end is started again, as is any the user asks to start again.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/event_loop.hpp"
#include "support/lifetime_guard.hpp"

namespace palumeno::platform::engine {

class BusyFrames {
 public:
  // `restart` ends the session's renderer so that its frame loads again; the frame is no longer counted busy.
  using Restart = std::function<void(const std::string& sessionId, const std::string& frameId)>;
  BusyFrames(EventLoop& loop, std::chrono::milliseconds grace, Restart restart);
  ~BusyFrames();
  BusyFrames(const BusyFrames&) = delete;
  BusyFrames& operator=(const BusyFrames&) = delete;

  // The frame's renderer stopped answering; its grace period starts.
  void busy(const std::string& sessionId, const std::string& frameId);
  // The session answered again, or went: its frame, if it was busy, is not any more.
  std::optional<std::string> settled(const std::string& sessionId);
  // The user chose to wait: every busy frame gets a whole grace period from now.
  void keepWaiting();
  // The user chose not to wait: every busy frame is started again now.
  void restartAll();
  bool empty() const { return sessions_.empty(); }

 private:
  struct Busy {
    std::string frameId;
    unsigned generation = 0;
  };
  void startGrace(const std::string& sessionId, Busy& busy);

  EventLoop& loop_;
  std::chrono::milliseconds grace_;
  Restart restart_;
  std::map<std::string, Busy> sessions_;
  unsigned generations_ = 0;
  LifetimeGuard whileAlive_;
};

}  // namespace palumeno::platform::engine
