/*
 * Finds the engine's binary, starts it with a pair of pipes and follows the child until it has
 * ended. Starting hands the host's pipe ends to the caller and puts a watch on the main loop. The
 * end is noticed either by that watch, which calls back, or by a blocking wait, which does not.
 * Destroying the object kills an engine that is still running.
 */
#include "platform/linux/engine_process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <glib.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace palumeno::platform::linuxos {

std::vector<std::filesystem::path> defaultEngineLocations() {
  return {"/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser", "/usr/bin/chromium",
          "/usr/bin/chromium-browser", "/snap/bin/chromium"};
}

// Directories usually pass the X_OK check too, hence the test for a regular file, which follows
// symbolic links.
std::optional<std::filesystem::path> findEngine(const std::vector<std::filesystem::path>& locations) {
  for (const auto& path : locations)
    if (access(path.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(path)) return path;
  return std::nullopt;
}

namespace {
// Runs in the child between fork and exec: the engine must not outlive the host.
void dieWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }
}  // namespace

Result<std::unique_ptr<EngineProcess>> EngineProcess::start(const std::filesystem::path& binary,
                                                            const std::vector<std::string>& switches,
                                                            const std::vector<std::string>& environment,
                                                            std::function<void(int)> exited, EnginePipe& pipe) {
  // An engine that dies between two commands must show up as a closed pipe, not end the host.
  signal(SIGPIPE, SIG_IGN);
  int commands[2], replies[2];
  // Close-on-exec keeps the host's own ends out of the engine. If the engine inherited the write
  // end of its command pipe, it would never see that pipe close.
  if (::pipe2(commands, O_CLOEXEC) != 0) return Error{"cannot create the engine's pipe"};
  if (::pipe2(replies, O_CLOEXEC) != 0) {
    close(commands[0]);
    close(commands[1]);
    return Error{"cannot create the engine's pipe"};
  }
  std::vector<char*> argv;
  std::string program = binary.string();
  argv.push_back(program.data());
  // argv needs writable pointers, so the strings are copied. They point into these copies, which
  // must stay unchanged until the spawn returns.
  std::vector<std::string> args = switches;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = environment;
  std::vector<char*> envp;
  envp.reserve(envText.size() + 1);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The engine reads commands on fd 3 and writes on fd 4.
  int sourceFds[] = {commands[0], replies[1]};
  int targetFds[] = {3, 4};
  GError* error = nullptr;
  GPid pid = 0;
  gboolean ok = g_spawn_async_with_pipes_and_fds(
      nullptr, argv.data(),
      environment.empty() ? nullptr
                          : envp.data(),  // The engine's own diagnostics would bury the host's one-line messages.
      static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
      dieWithParent, nullptr, -1, -1, -1, sourceFds, targetFds, 2, &pid, nullptr, nullptr, nullptr, &error);
  // The child has its own duplicates by now. With the host's copy of the reply write end closed,
  // the engine's exit shows up as end of file on the reply pipe.
  close(commands[0]);
  close(replies[1]);
  if (!ok) {
    std::string message = error ? error->message : "unknown error";
    g_clear_error(&error);
    close(commands[1]);
    close(replies[0]);
    return Error{"cannot start the web engine: " + message};
  }
  auto process = std::unique_ptr<EngineProcess>(new EngineProcess());
  process->pid_ = pid;
  process->running_ = true;
  process->exited_ = std::move(exited);
  // The watch holds a plain pointer to the object, which stays valid when the unique_ptr moves;
  // the destructor removes the watch.
  process->watch_ =
      g_child_watch_add(pid, reinterpret_cast<GChildWatchFunc>(&EngineProcess::onChildExit), process.get());
  // The caller owns both descriptors from here, as this class never closes them. On failure the
  // output is left untouched.
  pipe = EnginePipe{commands[1], replies[0]};
  return process;
}

void EngineProcess::onChildExit(int, int waitStatus, void* self) {
  auto* process = static_cast<EngineProcess*>(self);
  // GLib drops a child watch after its one call, so the id is forgotten here to keep it from being
  // removed again. The state is updated before the callback, which therefore sees the engine as
  // not running.
  process->watch_ = 0;
  process->running_ = false;
  g_spawn_close_pid(process->pid_);
  if (process->exited_) process->exited_(waitStatus);
}

// Polls every 10 ms, so a limit of 25 ms gives up after about 30; a limit of zero still checks
// once.
bool EngineProcess::waitForExit(std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (running_) {
    int status = 0;
    pid_t reaped = waitpid(pid_, &status, WNOHANG);
    // An error other than an interrupted call, such as no such child, also counts as ended.
    // Removing the watch means the exit callback does not run for an end noticed here.
    if (reaped == pid_ || (reaped < 0 && errno != EINTR)) {
      running_ = false;
      if (watch_) g_source_remove(watch_);
      watch_ = 0;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_usleep(10000);
  }
  return true;
}

// The watch goes first, so no callback can reach a destroyed object. The wait after the kill reaps
// the child, which would otherwise remain a zombie.
EngineProcess::~EngineProcess() {
  if (watch_) g_source_remove(watch_);
  if (running_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

}  // namespace palumeno::platform::linuxos
