#pragma once
// One measured run on the main loop: a time limit, delayed tasks and polls that die with the run, and the
// first reason it failed. The loop's sources outlive a run, so nothing of a run may fire in the next one.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/event_loop.hpp"

namespace palumeno::bench {

// Runs a script in a page and hands over its JSON value, or nothing while the page cannot answer.
using Evaluator =
    std::function<void(const std::string& script, std::function<void(std::optional<nlohmann::json>)> done)>;

class RunScope {
 public:
  // After `limit`, the run fails with "time-out" and what `missing` says is still awaited.
  RunScope(platform::EventLoop& loop, std::chrono::milliseconds limit, std::function<std::string()> missing);

  void later(std::chrono::milliseconds delay, std::function<void()> task);
  // Evaluates `script` every few milliseconds until it yields something other than null.
  void poll(Evaluator evaluate, std::string script, std::function<void(const nlohmann::json&)> found);
  // Keeps the first reason and ends the loop with status 1.
  void fail(const std::string& reason);
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  // Wraps a callback so that it does nothing once the run is over.
  template <typename F>
  auto guarded(F task) {
    return [alive = std::weak_ptr<int>(alive_), task = std::move(task)](auto&&... args) mutable {
      if (alive.lock()) task(std::forward<decltype(args)>(args)...);
    };
  }

  platform::EventLoop& loop_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::optional<std::string> failure_;
};

}  // namespace palumeno::bench
