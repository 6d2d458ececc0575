#pragma once
// How often an engine that failed is started again: a till that lost its engine comes back by itself, but one
// whose engine keeps failing stops and says so instead of flickering for ever.
#include <chrono>
#include <cstddef>
#include <deque>

namespace palumeno {

class RestartBudget {
 public:
  using Clock = std::chrono::steady_clock;
  RestartBudget(std::size_t failures, Clock::duration within) : failures_(failures), within_(within) {}

  // Counts a failure at `now`; false once `failures` of them fell within the span, the last one included.
  bool allowsRestart(Clock::time_point now) {
    seen_.push_back(now);
    while (!seen_.empty() && now - seen_.front() >= within_) seen_.pop_front();
    return seen_.size() < failures_;
  }

 private:
  std::size_t failures_;
  Clock::duration within_;
  std::deque<Clock::time_point> seen_;
};

}  // namespace palumeno
