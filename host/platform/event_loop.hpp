#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace palumeno::platform {

// The main thread's event loop. Everything that touches the window runs on it.
class EventLoop {
 public:
  virtual ~EventLoop() { endWaits(); }
  // Runs until quit() and returns the status given to it. Once it returns, every wait in invoke() ends.
  int run() {
    int status = runUntilQuit();
    endWaits();
    return status;
  }
  // Safe from any thread; the task runs on the main thread.
  virtual void post(std::function<void()> task) = 0;
  // Main thread only; a task posted with a delay.
  virtual void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual void quit(int status) = 0;
  // True on the thread that runs the loop, while it runs: work for the window can be done there directly.
  virtual bool onMainThread() const = 0;

  // From a worker: runs `task` on the main thread and waits until it calls its `done`. `ended` when the loop
  // stops first (and at once for every call after that), so that no worker holds up the program's end; `late`
  // when `limit` passes first. On the main thread itself nothing can wait for the loop: the task runs there and
  // then, and an answer that does not come at once counts as `late`.
  template <typename T>
  T invoke(std::function<void(std::function<void(T)> done)> task, T ended,
           std::optional<std::chrono::milliseconds> limit = std::nullopt, T late = T());
  // Ends every wait of invoke() now with its `ended`, and every later one at once.
  void endWaits();

 protected:
  virtual int runUntilQuit() = 0;

 private:
  // One answer, settled once: by the main thread, by the loop's end, or given up by a worker out of time.
  template <typename T>
  struct Pending {
    std::mutex mutex;
    std::condition_variable settledCv;
    std::optional<T> answer;
    void settle(T value) {
      {
        std::lock_guard lock(mutex);
        if (answer) return;
        answer = std::move(value);
      }
      settledCv.notify_all();
    }
  };
  // Shared with the tasks posted to the loop, which may run after the loop object is gone.
  struct Waits {
    std::mutex mutex;
    bool ended = false;
    std::uint64_t next = 0;
    std::map<std::uint64_t, std::function<void()>> cancels;
  };
  std::shared_ptr<Waits> waits_ = std::make_shared<Waits>();
};

template <typename T>
T EventLoop::invoke(std::function<void(std::function<void(T)> done)> task, T ended,
                    std::optional<std::chrono::milliseconds> limit, T late) {
  auto pending = std::make_shared<Pending<T>>();
  if (onMainThread()) {
    task([pending](T value) { pending->settle(std::move(value)); });
    std::lock_guard lock(pending->mutex);
    return pending->answer ? std::move(*pending->answer) : late;
  }
  std::uint64_t id;
  {
    std::lock_guard lock(waits_->mutex);
    if (waits_->ended) return ended;
    id = waits_->next++;
    waits_->cancels[id] = [pending, ended] { pending->settle(ended); };
  }
  post([task = std::move(task), pending, waits = std::weak_ptr<Waits>(waits_)] {
    // A loop whose waits have ended runs no more of their tasks: their callers have had their answer.
    auto alive = waits.lock();
    if (!alive) return;
    {
      std::lock_guard lock(alive->mutex);
      if (alive->ended) return;
    }
    task([pending](T value) { pending->settle(std::move(value)); });
  });
  std::unique_lock lock(pending->mutex);
  auto settled = [&] { return pending->answer.has_value(); };
  if (limit)
    pending->settledCv.wait_for(lock, *limit, settled);
  else
    pending->settledCv.wait(lock, settled);
  T answer = pending->answer ? std::move(*pending->answer) : late;
  // Any answer after this one is dropped: the caller has gone on.
  if (!pending->answer) pending->answer = late;
  lock.unlock();
  std::lock_guard waitsLock(waits_->mutex);
  waits_->cancels.erase(id);
  return answer;
}

inline void EventLoop::endWaits() {
  std::map<std::uint64_t, std::function<void()>> cancels;
  {
    std::lock_guard lock(waits_->mutex);
    waits_->ended = true;
    cancels.swap(waits_->cancels);
  }
  for (auto& [id, cancel] : cancels) cancel();
}

}  // namespace palumeno::platform
