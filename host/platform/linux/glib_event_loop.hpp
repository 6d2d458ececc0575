#pragma once
#include <glib.h>

#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"

namespace palumeno::platform::linuxos {

// The main thread's GLib loop, which GTK's dialogs share.
class GlibEventLoop final : public EventLoop {
 public:
  GlibEventLoop();
  ~GlibEventLoop() override;
  void post(std::function<void()> task) override;
  void postDelayed(std::chrono::milliseconds delay, std::function<void()> task) override;
  void quit(int status) override;
  bool onMainThread() const override;

 protected:
  int runUntilQuit() override;

 private:
  GMainLoop* loop_;
  int status_ = 0;
  // The thread that runs the loop, which may not be the one that made it.
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
