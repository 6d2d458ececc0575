// Workers hand work to the main thread and wait for it; the loop's end ends every wait, and the main thread
// itself never waits on itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_loop.hpp"

namespace palumeno::platform {
namespace {

using namespace std::chrono_literals;

// A loop whose main thread is a thread of the test: it runs what is posted, in order, until quit.
class ThreadLoop final : public EventLoop {
 public:
  ThreadLoop() : thread_([this] { run(); }) {}
  ~ThreadLoop() override {
    quit(0);
    thread_.join();
  }
  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  void postDelayed(std::chrono::milliseconds, std::function<void()> task) override { post(std::move(task)); }
  void quit(int) override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
  }
  bool onMainThread() const override { return std::this_thread::get_id() == thread_.get_id(); }

 protected:
  int runUntilQuit() override {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
      if (quit_) return 0;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool quit_ = false;
  std::thread thread_;
};

// A loop that never runs what is posted to it, as one that has stopped; the tasks are kept for the test.
class HeldLoop final : public EventLoop {
 public:
  void post(std::function<void()> task) override { held.push_back(std::move(task)); }
  void postDelayed(std::chrono::milliseconds, std::function<void()> task) override { post(std::move(task)); }
  void quit(int) override {}
  bool onMainThread() const override { return false; }
  std::deque<std::function<void()>> held;

 protected:
  int runUntilQuit() override { return 0; }
};

using Done = std::function<void(std::string)>;

// A worker's call whose task records that it ran and answers "ran", or "ended" when the loop has ended.
std::future<std::string> workerCall(EventLoop& loop, bool& ran) {
  return std::async(std::launch::async, [&loop, &ran] {
    return loop.invoke<std::string>(
        [&ran](Done done) {
          ran = true;
          done("ran");
        },
        "ended");
  });
}

TEST(EventLoopInvoke, AWorkerGetsTheAnswerTheMainThreadGivesLater) {
  ThreadLoop loop;
  std::atomic<bool> ranOnMain = false;
  std::string answer = loop.invoke<std::string>(
      [&](Done done) {
        ranOnMain = loop.onMainThread();
        // Answered from a later turn of the loop, as a reply from the engine would be.
        loop.post([done] { done("measured"); });
      },
      "ended");
  EXPECT_EQ(answer, "measured");
  EXPECT_TRUE(ranOnMain);
}

TEST(EventLoopInvoke, AnAnswerThatNeverComesEndsAtTheLimit) {
  ThreadLoop loop;
  Done kept;
  auto began = std::chrono::steady_clock::now();
  std::string answer = loop.invoke<std::string>([&](Done done) { kept = done; }, "ended", 100ms, "late");
  EXPECT_EQ(answer, "late");
  EXPECT_GE(std::chrono::steady_clock::now() - began, 100ms);
  // The answer that comes after all is dropped, and the next call is answered as usual.
  std::promise<void> answeredLate;
  loop.post([&] {
    kept("too late");
    answeredLate.set_value();
  });
  answeredLate.get_future().wait();
  EXPECT_EQ(loop.invoke<std::string>([](Done done) { done("next"); }, "ended", 1s, "late"), "next");
}

TEST(EventLoopInvoke, TheLoopsEndEndsEveryWaitNowAndLater) {
  HeldLoop loop;
  bool ran = false;
  auto waiting = workerCall(loop, ran);
  EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout) << "the call did not wait for the main thread";
  loop.endWaits();
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready) << "a waiting call held up the end";
  EXPECT_EQ(waiting.get(), "ended");
  EXPECT_EQ(loop.invoke<std::string>([](Done done) { done("ran"); }, "ended"), "ended");
  // A task posted before the end that runs after it (the loop's context turned once more) does nothing.
  ASSERT_EQ(loop.held.size(), 1u);
  for (auto& task : loop.held) task();
  EXPECT_FALSE(ran);
}

TEST(EventLoopInvoke, RunReturningEndsTheWaits) {
  HeldLoop loop;
  auto waiting = std::async(std::launch::async, [&] { return loop.invoke<std::string>([](Done) {}, "ended"); });
  ASSERT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
  EXPECT_EQ(loop.run(), 0);
  ASSERT_EQ(waiting.wait_for(1s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), "ended");
}

TEST(EventLoopInvoke, TasksOutlivingTheirLoopDoNothing) {
  std::deque<std::function<void()>> held;
  bool ran = false;
  {
    HeldLoop loop;
    auto waiting = workerCall(loop, ran);
    while (loop.held.empty()) std::this_thread::sleep_for(1ms);
    held.swap(loop.held);
    loop.endWaits();
    EXPECT_EQ(waiting.get(), "ended");
  }
  for (auto& task : held) task();
  EXPECT_FALSE(ran);
}

TEST(EventLoopInvoke, OnTheMainThreadTheTaskRunsThereAndThen) {
  ThreadLoop loop;
  std::promise<std::pair<std::string, std::string>> answers;
  loop.post([&] {
    std::string atOnce = loop.invoke<std::string>([](Done done) { done("at once"); }, "ended", 20s, "late");
    std::string later =
        loop.invoke<std::string>([&](Done done) { loop.post([done] { done("later"); }); }, "ended", 20s, "late");
    answers.set_value({atOnce, later});
  });
  auto future = answers.get_future();
  ASSERT_EQ(future.wait_for(5s), std::future_status::ready) << "the main thread waited on itself";
  auto [atOnce, later] = future.get();
  EXPECT_EQ(atOnce, "at once");
  EXPECT_EQ(later, "late");
}

}  // namespace
}  // namespace palumeno::platform
