#include "bridge/worker_pool.hpp"

namespace palumeno::bridge {

WorkerPool::WorkerPool(std::size_t maxWorkers) : maxWorkers_(maxWorkers) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // An idle worker counts until it has woken and taken a task, so compare with the tasks still queued:
  // each queued task beyond the idle workers needs a new one.
  if (tasks_.size() > idle_ && workers_.size() < maxWorkers_)
    workers_.emplace_back([this] { work(); });
  else
    wake_.notify_one();
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    --idle_;
    if (tasks_.empty()) return;  // stopping, nothing left to do
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    lock.lock();
  }
}

}  // namespace palumeno::bridge
