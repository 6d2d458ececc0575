// Starting the program again after its file changed under it, as a package upgrade does while a till runs: the
// restart starts the file at the path the program was started from, and the running image only when nothing is
// left there. The program is restart_probe, a real program file that the test copies, replaces and removes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "minisign_tool.hpp"
#include "temp_folder.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The probe, started from its copy at `program`, with a pipe on its stdin that tells it to restart.
class RunningProbe {
 public:
  RunningProbe(const fs::path& program, const fs::path& marker) {
    int in[2];
    if (pipe(in) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      close(in[0]);
      close(in[1]);
      execl(program.c_str(), program.c_str(), marker.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    tell_ = in[1];
  }
  ~RunningProbe() {
    if (tell_ >= 0) close(tell_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // The file the running probe's image came from, as the kernel names it.
  std::string image() const {
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error).string();
  }
  // Tells it to restart; its exit status.
  int restart() {
    (void)!write(tell_, "\n", 1);
    close(tell_);
    tell_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int tell_ = -1;
};

std::optional<std::string> waitForText(const fs::path& path) {
  for (auto waited = 0ms; waited < 20s; waited += 50ms) {
    if (fs::exists(path) && fs::file_size(path) > 0) return readFile(path);
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

TEST(RestartAfterUpgrade, StartsTheNewFileAtTheProgramsPathAndTheRunningImageOnlyWhenThePathIsEmpty) {
  const struct {
    const char* what;
    bool replaced;      // a new program takes the old one's place, as dpkg puts it there: a new file, renamed over
    bool startsAtPath;  // else from the running image
  } cases[] = {{"replaced", true, true}, {"removed", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder root;
    const fs::path program = root.path() / "bin/palumeno", marker = root.path() / "started";
    fs::create_directories(program.parent_path());
    fs::copy_file(PALUMENO_RESTART_PROBE, program);
    RunningProbe probe(program, marker);
    ASSERT_GT(probe.pid(), 0);
    for (auto waited = 0ms; waited < 10s && probe.image() != program.string(); waited += 20ms)
      std::this_thread::sleep_for(20ms);
    ASSERT_EQ(probe.image(), program.string());

    fs::remove(program);
    if (c.replaced) {
      fs::copy_file(PALUMENO_RESTART_PROBE, root.path() / "bin/palumeno.dpkg-new");
      fs::rename(root.path() / "bin/palumeno.dpkg-new", program);
    }
    // What the restart used to start: the running image's name no longer names a file.
    ASSERT_EQ(probe.image(), program.string() + " (deleted)");
    EXPECT_EQ(probe.restart(), 0);
    auto started = waitForText(marker);
    ASSERT_TRUE(started) << "the program did not start again";
    EXPECT_EQ(*started, c.startsAtPath ? program.string() : program.string() + " (deleted)");
  }
}

}  // namespace
}  // namespace palumeno::testing
