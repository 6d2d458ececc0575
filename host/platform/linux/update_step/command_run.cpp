/*
 * Runs a command in a child process and waits for it, so that the caller learns either why it
 * could not start or how it ended. The child reports a failed exec through a close-on-exec pipe,
 * which runCommand reads to its end before it reaps the child; describe then turns the result into
 * a phrase for the log.
 */
#include "platform/linux/update_step/command_run.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace palumeno::updatestep {

CommandEnd runCommand(std::vector<std::string> command) {
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  // A failed exec writes its errno here; a successful one closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return {errno};
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    execvp(argv[0], argv.data());
    int error = errno;
    (void)!write(report[1], &error, sizeof error);
    _exit(127);
  }
  int forkError = errno;
  // The parent's own writing end has to go before the read below, or that read would never meet
  // the pipe's end after a successful exec.
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    return {forkError};
  }
  int startError = 0;
  ssize_t n;
  while ((n = read(report[0], &startError, sizeof startError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A whole int came through only if exec failed: for a missing program that is ENOENT, and the
  // child's status 127 is then left aside.
  if (n == static_cast<ssize_t>(sizeof startError)) return {startError};
  if (WIFSIGNALED(status)) return {0, true, WTERMSIG(status)};
  return {0, false, WEXITSTATUS(status)};
}

std::string describe(const CommandEnd& end, const std::string& name) {
  if (end.startError) return "could not run " + name + ": " + std::strerror(end.startError);
  if (end.signalled) return name + " was ended by signal " + std::to_string(end.code);
  return name + " ended with status " + std::to_string(end.code);
}

}  // namespace palumeno::updatestep
