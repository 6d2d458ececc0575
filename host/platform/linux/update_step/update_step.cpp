// The update step: waits until the program that started it has ended, has the verified package that program left
// in its working folder installed with the administrator's rights, and starts the program again with its old
// arguments, whether or not the install worked, so that a till never just disappears. What happens is written to
// stdout (update.log).
//
// The program checked the package's signature, but as the cashier's own user, and any process of that user can
// replace the file afterwards. So the part that holds the administrator's rights takes its own copy where only
// the administrator can write, checks that copy against the key and the signature, and installs only the copy.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/update_step/command_run.hpp"
#include "platform/linux/update_step/installer_copy.hpp"
#include "platform/linux/update_step/step_plan.hpp"

namespace {

using namespace palumeno::updatestep;
namespace fs = std::filesystem;

// Where the install form keeps its copy: a folder of the administrator's own, which nobody else can write.
constexpr char kCopiesIn[] = "/var/tmp/palumeno-update-XXXXXX";

void waitUntilEnded(int fd) {
  char byte;
  for (;;) {
    ssize_t n = read(fd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(fd);
}

void log(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The install form: runs with the administrator's rights.
int installVerified(const InstallPlan& plan) {
  umask(022);
  std::string folder = kCopiesIn;
  if (!mkdtemp(folder.data())) {
    log(std::string("could not make a folder for the installer: ") + std::strerror(errno));
    return kRefused;
  }
  auto copy = copyVerifiedInstaller(plan, folder);
  if (!copy) {
    log("the installer is not installed: " + copy.error());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return kRefused;
  }
  log("the installer was copied to " + copy->string() + " and matches its signature");
  // Install tools may read the package as a user of their own.
  chmod(folder.c_str(), 0755);
  chmod(copy->c_str(), 0644);
  auto command = installCommandFor(plan.installCommand, copy->string());
  std::string shown = "installing:";
  for (const auto& word : command) shown += " " + word;
  log(shown);
  CommandEnd end = runCommand(command);
  log(end.startError || end.signalled ? describe(end, command[0]) : describe(end, "the install command"));
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return end.startError == 0 && !end.signalled && end.code == 0 ? kInstalled : kInstallFailed;
}

// The step's own file, to run it again in its install form.
std::string ownFile() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

void install(const StepPlan& plan) {
  const bool asRoot = geteuid() == 0;
  int status;
  if (asRoot) {
    status = installVerified(plan.install);
  } else {
    auto command = installStepArguments(plan.install, ownFile(), false);
    log("asking for the administrator's rights to install " + plan.install.installer);
    CommandEnd end = runCommand(command);
    if (end.startError || end.signalled) {
      log(describe(end, command[0]) + "; nothing was installed; the program starts as it was");
      return;
    }
    status = end.code;
  }
  log(installOutcome(status, !asRoot) + (status == kInstalled ? "" : "; the program starts as it was"));
}

std::vector<char*> argv(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (auto& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int main(int argc, char** argv_) {
  std::vector<std::string> arguments(argv_ + 1, argv_ + argc);
  if (!arguments.empty() && arguments[0] == kInstallForm) {
    auto plan = readInstallPlan({arguments.begin() + 1, arguments.end()});
    if (!plan) {
      log("the install form was started with arguments of another shape");
      return kUnusable;
    }
    return installVerified(*plan);
  }
  auto plan = readStepPlan(arguments);
  if (!plan) {
    std::fprintf(stderr,
                 "usage: palumeno-update-step <fd> <installer> <public key> <signature> <program> <n> <command...> "
                 "<arguments...>\n");
    return 2;
  }
  waitUntilEnded(plan->endedFd);
  install(*plan);
  std::vector<std::string> restart{plan->program};
  restart.insert(restart.end(), plan->programArguments.begin(), plan->programArguments.end());
  log("starting " + plan->program + " again");
  // The program's own output is not this log's business; the log stays open, unseen by it, for a start that fails.
  int logFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  auto pointers = argv(restart);
  execv(pointers[0], pointers.data());
  if (logFd >= 0) dprintf(logFd, "could not start %s again: %s\n", plan->program.c_str(), std::strerror(errno));
  return 127;
}
