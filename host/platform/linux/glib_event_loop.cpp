/*
 * Runs tasks on a GLib main loop, at once or after a delay. Each task is moved to the heap and
 * owned by its GLib source, which runs it once and then frees it.
 */
#include "platform/linux/glib_event_loop.hpp"

namespace palumeno::platform::linuxos {
namespace {

gboolean runOnce(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  // Removing the source makes the task run once and triggers destroyTask.
  return G_SOURCE_REMOVE;
}

void destroyTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GlibEventLoop::GlibEventLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GlibEventLoop::~GlibEventLoop() { g_main_loop_unref(loop_); }

int GlibEventLoop::runUntilQuit() {
  REQUIRE_MAIN_THREAD(mainThread_);
  g_main_loop_run(loop_);
  return status_;
}

void GlibEventLoop::post(std::function<void()> task) {
  // g_idle_add is safe from any thread and wakes the loop.
  g_idle_add_full(G_PRIORITY_DEFAULT, runOnce, new std::function<void()>(std::move(task)), destroyTask);
}

void GlibEventLoop::postDelayed(std::chrono::milliseconds delay, std::function<void()> task) {
  REQUIRE_MAIN_THREAD(mainThread_);
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), runOnce,
                     new std::function<void()>(std::move(task)), destroyTask);
}

// Ownership is held while a thread runs the loop, so this is normally false before the loop
// starts, even on the thread that will run it.
bool GlibEventLoop::onMainThread() const { return g_main_context_is_owner(g_main_loop_get_context(loop_)); }

void GlibEventLoop::quit(int status) {
  // Stored before the loop is told to stop, since runUntilQuit returns it.
  status_ = status;
  g_main_loop_quit(loop_);
}

}  // namespace palumeno::platform::linuxos
