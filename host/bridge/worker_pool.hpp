#pragma once
// The command executor: commands run here, never on the main thread. A command that waits (for the
// network, for a dialog) holds only its own thread: when every worker is busy a new one starts.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace palumeno::bridge {

class WorkerPool {
 public:
  explicit WorkerPool(std::size_t maxWorkers = 64);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  std::vector<std::thread> workers_;
  std::size_t idle_ = 0;
  std::size_t maxWorkers_;
  bool stopping_ = false;
};

}  // namespace palumeno::bridge
