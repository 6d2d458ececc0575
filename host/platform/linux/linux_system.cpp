/*
 * Answers what the host asks of the system: random bytes, the user's folders, its own program
 * file, and which process holds a folder. The folder lookups read the environment anew at each
 * call and end in a fixed path. Between processes the lock comes first: the one that gets it from
 * lockFolder may listen for calls, and one that finds it taken can call the holder through the
 * socket in the same folder.
 */
#include "platform/linux/linux_system.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include "platform/linux/profile_rendezvous.hpp"

namespace palumeno::platform::linuxos {

Result<Unit> LinuxSystem::randomBytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    // One call may give fewer bytes than asked: if 300 are wanted and 256 come, the next round
    // asks for 44 at offset 256. On an error the front of the buffer may already be written.
    ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{std::string("the random source failed: ") + std::strerror(errno), ErrorKind::Platform};
    filled += static_cast<std::size_t>(n);
  }
  return Unit{};
}

std::filesystem::path LinuxSystem::localDataDir() {
  // The base directory rules: a relative XDG_DATA_HOME is invalid and ignored.
  if (auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty() && xdg->front() == '/') return *xdg;
  return homeDir() / ".local" / "share";
}

std::filesystem::path LinuxSystem::homeDir() {
  if (auto home = environment("HOME"); home && !home->empty()) return *home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::filesystem::path LinuxSystem::tempDir() {
  if (auto temp = environment("TMPDIR"); temp && !temp->empty() && temp->front() == '/') return *temp;
  return "/tmp";
}

std::optional<std::string> LinuxSystem::environment(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

namespace {
// The kernel drops the lock when the process ends, however it ends.
class FlockLock final : public System::FolderLock {
 public:
  explicit FlockLock(int fd) : fd_(fd) {}
  ~FlockLock() override { close(fd_); }

 private:
  int fd_;
};
}  // namespace

// Has three outcomes: an error, a null pointer when the lock is already held, or a lock that lasts
// as long as the returned object.
Result<std::unique_ptr<System::FolderLock>> LinuxSystem::lockFolder(const std::filesystem::path& folder) {
  auto failed = [](int code) { return Error{std::strerror(code), ErrorKind::Platform}; };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Error{ec.message(), ErrorKind::Platform};
  // A lock file left from an earlier run can be opened in a folder that has since become read-only, where the
  // engine could keep nothing.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return failed(errno);
  // A flock lasts while any copy of its descriptor is open, so O_CLOEXEC keeps a started program
  // from holding it on. O_NOFOLLOW makes a symbolic link under this name an error.
  int fd = open((folder / "palumeno.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failed(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno.
    int code = errno;
    close(fd);
    if (code == EWOULDBLOCK) return std::unique_ptr<FolderLock>();
    return failed(code);
  }
  return std::unique_ptr<FolderLock>(std::make_unique<FlockLock>(fd));
}

// Call only while holding the folder's lock: opening the listener removes whatever socket is
// there, even a live one.
Result<std::unique_ptr<System::CallListener>> LinuxSystem::listenForCalls(const std::filesystem::path& folder,
                                                                          std::function<void()> called) {
  return RendezvousListener::open(folder, std::move(called));
}

// Blocks the caller: about 5 seconds of connection attempts, then up to 5 more for the answer.
Result<Unit> LinuxSystem::callRunningProgram(const std::filesystem::path& folder) { return callRendezvous(folder); }

std::optional<std::filesystem::path> LinuxSystem::executablePath() { return startedFrom_; }

std::optional<std::filesystem::path> LinuxSystem::fileToStartAgain() {
  if (startedFrom_ && access(startedFrom_->c_str(), X_OK) == 0) return startedFrom_;
  return std::filesystem::path("/proc/self/exe");
}

std::optional<std::filesystem::path> runningProgramFile() {
  std::error_code error;
  // Reads only the link's text, so it works when the target is gone: "/opt/app (deleted)" gives
  // "/opt/app".
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // The kernel's mark of a file removed since, which is no part of its name.
  constexpr std::string_view kRemoved = " (deleted)";
  std::string name = path.string();
  if (name.ends_with(kRemoved)) name.resize(name.size() - kRemoved.size());
  return std::filesystem::path(name);
}

}  // namespace palumeno::platform::linuxos
