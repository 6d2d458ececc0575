/*
 * A watcher thread sleeps on a condition variable while arm() and the destructor change the shared
 * state under the mutex and notify it. A deadline that passes unchanged ends the whole process
 * with status 1.
 */
#include "round_guard.hpp"

#include <cstdio>
#include <unistd.h>

namespace palumeno::bench {

RoundGuard::RoundGuard(std::function<void()> summary) : summary_(std::move(summary)), thread_([this] { watch(); }) {}

RoundGuard::~RoundGuard() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RoundGuard::arm(std::chrono::milliseconds limit) {
  {
    std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + limit;
  }
  changed_.notify_all();
}

void RoundGuard::watch() {
  std::unique_lock lock(mutex_);
  while (!done_) {
    if (!deadline_) {
      changed_.wait(lock);
      continue;
    }
    // The copy shows whether arm() moved the deadline while the wait had released the lock.
    auto deadline = *deadline_;
    // False means this deadline passed unchanged.
    if (changed_.wait_until(lock, deadline, [&] { return done_ || deadline_ != deadline; })) continue;
    std::fprintf(stderr, "a round overran its time limit and was abandoned; the summary holds the runs before it\n");
    summary_();
    std::fflush(stdout);
    std::fflush(stderr);
    // The engines die with this process (they are bound to it), and the stand-in site with its stdin.
    _exit(1);
  }
}

}  // namespace palumeno::bench
