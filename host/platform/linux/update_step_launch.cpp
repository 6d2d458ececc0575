// The hand-over of a verified update to the update step, which outlives this program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/linux/linux_system.hpp"
#include "support/percent_encoding.hpp"

extern char** environ;

namespace palumeno::platform::linuxos {
namespace {

Error systemError(const std::string& what) { return Error{what + ": " + std::strerror(errno), ErrorKind::Platform}; }

}  // namespace

LinuxSystem::LinuxSystem(std::optional<std::filesystem::path> updateStep)
    : updateStep_(std::move(updateStep)), startedFrom_(runningProgramFile()) {}

LinuxSystem::~LinuxSystem() {
  for (int fd : handOverEnds_) close(fd);
}

std::vector<std::string> LinuxSystem::programArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string all{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    arguments.push_back(utf8Lossy(std::string_view(all).substr(start, end - start)));
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program itself
  return arguments;
}

Result<std::filesystem::path> LinuxSystem::makePrivateFolder(const std::string& prefix) {
  const std::string base = tempDir().string();
  std::string pattern = (std::filesystem::path(base) / prefix).string() + "XXXXXX";
  // mkdtemp draws six letters or digits, creates the folder with mode 0700 and draws again when the name exists.
  if (!mkdtemp(pattern.data())) return systemError("could not create a folder in " + base);
  return std::filesystem::path(pattern);
}

Result<Unit> LinuxSystem::launchInstaller(const InstallerLaunch& launch) {
  std::filesystem::path step =
      updateStep_.value_or(executablePath().value_or(std::filesystem::path()).parent_path() / "palumeno-update-step");
  if (access(step.c_str(), X_OK) != 0) return systemError("the update step " + step.string() + " cannot be run");

  int ended[2];
  if (pipe2(ended, O_CLOEXEC) != 0) return systemError("could not start the update step");
  // Kept clear of the standard streams, which the step's are put onto.
  if (ended[0] <= STDERR_FILENO) {
    int moved = fcntl(ended[0], F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(ended[0]);
    ended[0] = moved;
    if (moved < 0) {
      close(ended[1]);
      return systemError("could not start the update step");
    }
  }
  std::string log = (launch.installer.parent_path() / "update.log").string();
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (logFd < 0 || nullFd < 0) {
    Error error = systemError("could not start the update step");
    for (int fd : {ended[0], ended[1], logFd, nullFd})
      if (fd >= 0) close(fd);
    return error;
  }

  // Everything the child needs is built before the fork: after it, only calls that are safe there.
  std::vector<std::string> texts{step.string(),
                                 std::to_string(ended[0]),
                                 launch.installer.string(),
                                 launch.publicKey,
                                 launch.signature,
                                 launch.program.string(),
                                 std::to_string(launch.installCommand.size())};
  texts.insert(texts.end(), launch.installCommand.begin(), launch.installCommand.end());
  texts.insert(texts.end(), launch.arguments.begin(), launch.arguments.end());
  std::vector<char*> argv;
  argv.reserve(texts.size() + 1);
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  pid_t child = fork();
  if (child == 0) {
    // A grandchild in a session of its own, so that nothing this program's end brings down reaches it.
    if (fork() != 0) _exit(0);
    setsid();
    dup2(nullFd, STDIN_FILENO);
    dup2(logFd, STDOUT_FILENO);
    dup2(logFd, STDERR_FILENO);
    close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);  // nothing else of this program leaks into the step
    fcntl(ended[0], F_SETFD, 0);
    execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  Error forkError = systemError("could not start the update step");
  close(ended[0]);
  close(logFd);
  close(nullFd);
  if (child < 0) {
    close(ended[1]);
    return forkError;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The writing end stays open, unused, until this object or the process ends: its end is the step's signal.
  std::lock_guard lock(handOverMutex_);
  handOverEnds_.push_back(ended[1]);
  return Unit{};
}

}  // namespace palumeno::platform::linuxos
