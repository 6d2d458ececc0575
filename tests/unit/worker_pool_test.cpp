#include "bridge/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using palumeno::bridge::WorkerPool;
using namespace std::chrono_literals;

namespace {

// Tasks that hold their thread until released, counting how many have started.
class Gate {
 public:
  void enterAndWait() {
    std::unique_lock lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  bool waitForStarted(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return started_ >= count; });
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  bool open_ = false;
};

}  // namespace

// Submitted back to back, to a pool with idle workers that have not woken yet: every waiting task still
// gets a thread of its own.
TEST(WorkerPool, TasksThatWaitNeverHoldBackTheOthers) {
  Gate gate;
  WorkerPool pool;
  std::atomic<int> warmed = 0;
  for (int i = 0; i < 4; ++i) pool.submit([&] { ++warmed; });
  while (warmed < 4) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);  // the four workers are back to waiting
  for (int i = 0; i < 16; ++i) pool.submit([&] { gate.enterAndWait(); });
  EXPECT_TRUE(gate.waitForStarted(16, 5s)) << gate.started() << " of 16 started";
  gate.open();
}

TEST(WorkerPool, BeyondItsLimitTasksWaitForAFreeWorker) {
  Gate gate;
  std::atomic<int> finished = 0;
  {
    WorkerPool pool(2);
    for (int i = 0; i < 3; ++i)
      pool.submit([&] {
        gate.enterAndWait();
        ++finished;
      });
    ASSERT_TRUE(gate.waitForStarted(2, 5s));
    EXPECT_FALSE(gate.waitForStarted(3, 200ms)) << "a third worker started beyond the limit";
    gate.open();
  }  // the pool finishes what it was given before it goes
  EXPECT_EQ(finished, 3);
}
