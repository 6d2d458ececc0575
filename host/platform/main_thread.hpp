#pragma once
// The main thread runs the loop and owns the engine's connection, the window and every dialog. An object of
// that layer holds a MainThreadAffinity and checks it with REQUIRE_MAIN_THREAD at its entry points: in a debug
// build a call from another thread ends the program at once, naming the call; a release build checks nothing.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace palumeno::platform {

class MainThreadAffinity {
 public:
#ifndef NDEBUG
  // Bound to the first thread that checks it: the constructor's when the object is made on the loop's thread,
  // else the first call's (an object made before the thread that runs the loop is known).
  void require(const char* file, int line, const char* function) const {
    std::thread::id unbound;
    const auto self = std::this_thread::get_id();
    if (owner_.compare_exchange_strong(unbound, self) || unbound == self) return;
    std::fprintf(stderr, "%s:%d: %s: called off the main thread, which owns the engine, the window and the dialogs\n",
                 file, line, function);
    std::abort();
  }

 private:
  mutable std::atomic<std::thread::id> owner_{};
#endif
};

}  // namespace palumeno::platform

#ifndef NDEBUG
#define REQUIRE_MAIN_THREAD(affinity) (affinity).require(__FILE__, __LINE__, __func__)
#else
#define REQUIRE_MAIN_THREAD(affinity) ((void)0)
#endif
