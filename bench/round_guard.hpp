#pragma once
// The last line of defence of a benchmark's rounds: a round whose own time limits did not end it (the main
// thread blocked outside its loop) gets the summary printed all the same, and ends the benchmark.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace palumeno::bench {

class RoundGuard {
 public:
  // `summary` prints what has counted so far; it runs on the guard's thread.
  explicit RoundGuard(std::function<void()> summary);
  ~RoundGuard();
  // A round starts, and must be over within `limit` (until the next call, or the guard's end).
  void arm(std::chrono::milliseconds limit);

 private:
  void watch();

  std::function<void()> summary_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace palumeno::bench
