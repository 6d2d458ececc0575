// The update step: waits until the program that started it has ended, installs the verified package that
// program left in its working folder, and starts the program again with its old arguments, whether or not
// the install worked, so that a till never just disappears. What happens is written to stdout (update.log).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/update_step/step_plan.hpp"

using palumeno::updatestep::StepPlan;

namespace {

void waitUntilEnded(int fd) {
  char byte;
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(fd);
}

std::vector<char*> argv(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs the command (found on PATH) and says how it ended.
void install(std::vector<std::string> command) {
  std::printf("installing:");
  for (const auto& word : command) std::printf(" %s", word.c_str());
  std::printf("\n");
  std::fflush(stdout);
  auto pointers = argv(command);
  pid_t child = fork();
  if (child == 0) {
    execvp(pointers[0], pointers.data());
    std::printf("could not run %s: %s\n", pointers[0], std::strerror(errno));
    _exit(127);
  }
  if (child < 0) {
    std::printf("could not run the install command: %s\n", std::strerror(errno));
    return;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status))
    std::printf("the install command ended with status %d%s\n", WEXITSTATUS(status),
                WEXITSTATUS(status) == 0 ? "" : "; the program starts as it was");
  else
    std::printf("the install command was ended by signal %d; the program starts as it was\n", WTERMSIG(status));
}

}  // namespace

int main(int argc, char** argv_) {
  std::vector<std::string> arguments(argv_ + 1, argv_ + argc);
  auto plan = palumeno::updatestep::readStepPlan(arguments);
  if (!plan) {
    std::fprintf(stderr, "usage: palumeno-update-step <fd> <installer> <program> <n> <command...> <arguments...>\n");
    return 2;
  }
  waitUntilEnded(plan->endedFd);
  install(palumeno::updatestep::installArguments(*plan, geteuid() == 0));
  std::vector<std::string> restart{plan->program};
  restart.insert(restart.end(), plan->programArguments.begin(), plan->programArguments.end());
  std::printf("starting %s again\n", plan->program.c_str());
  std::fflush(stdout);
  // The program's own output is not this log's business.
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  auto pointers = argv(restart);
  execv(pointers[0], pointers.data());
  return 127;
}
