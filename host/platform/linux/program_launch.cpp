// Handing addresses and programs to the desktop: the default handler through GIO, a named program through
// posix_spawnp. Neither goes through a shell, and neither is waited for.
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/linux_system.hpp"

extern char** environ;

namespace palumeno::platform::linuxos {
namespace {

Error osError(int code, const std::string& message) {
  return Error{message + " (os error " + std::to_string(code) + ")", ErrorKind::Platform};
}

Error osError(int code) {
  char buffer[256];
  return osError(code, strerror_r(code, buffer, sizeof buffer));
}

// GIO's failures in errno terms, so that every launch error carries a system code; the text stays GIO's own,
// which names what was missing in the user's language.
struct GioCode {
  GQuark (*domain)();
  int code;
  int errnoValue;
};
const GioCode kGioCodes[] = {
    {g_spawn_error_quark, G_SPAWN_ERROR_NOENT, ENOENT},       {g_spawn_error_quark, G_SPAWN_ERROR_ACCES, EACCES},
    {g_spawn_error_quark, G_SPAWN_ERROR_PERM, EPERM},         {g_spawn_error_quark, G_SPAWN_ERROR_NOEXEC, ENOEXEC},
    {g_spawn_error_quark, G_SPAWN_ERROR_NOMEM, ENOMEM},       {g_spawn_error_quark, G_SPAWN_ERROR_TOO_BIG, E2BIG},
    {g_spawn_error_quark, G_SPAWN_ERROR_ISDIR, EISDIR},       {g_spawn_error_quark, G_SPAWN_ERROR_CHDIR, ENOENT},
    {g_io_error_quark, G_IO_ERROR_NOT_FOUND, ENOENT},         {g_io_error_quark, G_IO_ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {g_io_error_quark, G_IO_ERROR_PERMISSION_DENIED, EACCES}, {g_io_error_quark, G_IO_ERROR_INVALID_ARGUMENT, EINVAL},
};

int errnoOf(const GError* error) {
  for (const auto& known : kGioCodes)
    if (error->domain == known.domain() && error->code == known.code) return known.errnoValue;
  return EIO;
}

}  // namespace

Result<Unit> LinuxSystem::openWithDefaultHandler(const std::string& address) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) return Unit{};
  if (!error) return osError(EIO);
  Error failed = osError(errnoOf(error), error->message);
  g_error_free(error);
  return failed;
}

Result<Unit> LinuxSystem::startProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // Nothing of this program but its output streams: not its pipes to the engine, not its locks.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // A worker's blocked signals and this program's handlers are not the new program's business, and the new
  // program lives on after this one in a session of its own.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  pid_t child = -1;
  int failed = posix_spawnp(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return osError(failed);
  // Not waited for, but reaped: the main loop collects its status whenever it ends.
  g_child_watch_add(
      child, [](GPid pid, int, gpointer) { g_spawn_close_pid(pid); }, nullptr);
  return Unit{};
}

}  // namespace palumeno::platform::linuxos
