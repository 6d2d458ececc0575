// The Windows message loop keeps EventLoop's contract: tasks from any thread run on the loop's thread in the
// order they were posted, delayed tasks after their delay, invoke() waits for the main thread's answer and ends
// with the loop, and quit() ends run() with its status.
#include "platform/windows/windows_event_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace palumeno::platform::windowsos {
namespace {

using namespace std::chrono_literals;

TEST(WindowsEventLoop, QuitEndsRunWithItsStatus) {
  WindowsEventLoop loop;
  loop.post([&] { loop.quit(7); });
  EXPECT_EQ(loop.run(), 7);
}

TEST(WindowsEventLoop, OnMainThreadOnlyWhileRunningOnItsThread) {
  WindowsEventLoop loop;
  EXPECT_FALSE(loop.onMainThread());
  bool inside = false, fromWorker = true;
  loop.post([&] {
    inside = loop.onMainThread();
    std::thread([&] { fromWorker = loop.onMainThread(); }).join();
    loop.quit(0);
  });
  loop.run();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(fromWorker);
  EXPECT_FALSE(loop.onMainThread());
}

TEST(WindowsEventLoop, TasksFromWorkersRunOnTheLoopThreadInOrder) {
  WindowsEventLoop loop;
  const auto loopThread = std::this_thread::get_id();
  std::vector<int> seen;
  std::atomic<bool> allOnLoopThread = true;
  constexpr int kPerWorker = 2000;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 3; ++worker) {
    workers.emplace_back([&, worker] {
      for (int i = 0; i < kPerWorker; ++i)
        loop.post([&, worker, i] {
          if (std::this_thread::get_id() != loopThread) allOnLoopThread = false;
          seen.push_back(worker * kPerWorker + i);
          if (seen.size() == 3 * kPerWorker) loop.quit(0);
        });
    });
  }
  EXPECT_EQ(loop.run(), 0);
  for (auto& worker : workers) worker.join();
  EXPECT_TRUE(allOnLoopThread);
  ASSERT_EQ(seen.size(), 3u * kPerWorker);
  // Each worker's tasks in the order it posted them (more than the message queue could hold one by one).
  for (int worker = 0; worker < 3; ++worker) {
    int last = -1;
    for (int value : seen)
      if (value / kPerWorker == worker) {
        EXPECT_GT(value, last);
        last = value;
      }
  }
}

TEST(WindowsEventLoop, DelayedTasksRunAfterTheirDelayInDelayOrder) {
  WindowsEventLoop loop;
  std::vector<int> order;
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration firstAfter{};
  loop.post([&] {
    loop.postDelayed(300ms, [&] {
      order.push_back(2);
      loop.quit(0);
    });
    loop.postDelayed(100ms, [&] {
      firstAfter = std::chrono::steady_clock::now() - start;
      order.push_back(1);
    });
    loop.post([&] { order.push_back(0); });
  });
  loop.run();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // Timers may fire a little early by the steady clock's reckoning (their resolution is the system tick).
  EXPECT_GE(firstAfter, 80ms);
}

TEST(WindowsEventLoop, InvokeFromAWorkerGetsTheMainThreadsAnswer) {
  WindowsEventLoop loop;
  const auto loopThread = std::this_thread::get_id();
  std::atomic<bool> answeredOnLoopThread = false;
  int answer = 0;
  std::thread worker([&] {
    answer = loop.invoke<int>(
        [&](std::function<void(int)> done) {
          answeredOnLoopThread = std::this_thread::get_id() == loopThread;
          // Later, from a delayed task: the worker waits for it.
          loop.postDelayed(50ms, [done] { done(42); });
        },
        -1);
    loop.post([&] { loop.quit(0); });
  });
  loop.run();
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_TRUE(answeredOnLoopThread);
}

TEST(WindowsEventLoop, InvokeOnTheMainThreadRunsAtOnce) {
  WindowsEventLoop loop;
  int answer = 0, late = 0;
  loop.post([&] {
    answer = loop.invoke<int>([](std::function<void(int)> done) { done(5); }, -1);
    late = loop.invoke<int>([](std::function<void(int)>) {}, -1, std::nullopt, -2);
    loop.quit(0);
  });
  loop.run();
  EXPECT_EQ(answer, 5);
  EXPECT_EQ(late, -2);
}

TEST(WindowsEventLoop, InvokeEndsWhenTheLoopEnds) {
  WindowsEventLoop loop;
  std::atomic<bool> asked = false;
  int answer = 0;
  std::thread worker([&] {
    // The task never answers; the loop's end answers for it.
    answer = loop.invoke<int>([&](std::function<void(int)>) { asked = true; }, -1);
  });
  // Until the worker's task has run.
  std::function<void()> check = [&] {
    if (asked)
      loop.quit(0);
    else
      loop.postDelayed(10ms, check);
  };
  loop.post(check);
  loop.run();
  worker.join();
  EXPECT_EQ(answer, -1);
  // After the end, at once.
  EXPECT_EQ(loop.invoke<int>([](std::function<void(int)> done) { done(1); }, -3), -3);
}

TEST(WindowsEventLoop, InvokeWithALimitAnswersLate) {
  WindowsEventLoop loop;
  int answer = 0;
  std::thread worker([&] {
    answer = loop.invoke<int>([](std::function<void(int)>) {}, -1, 100ms, -9);
    loop.post([&] { loop.quit(0); });
  });
  loop.run();
  worker.join();
  EXPECT_EQ(answer, -9);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
