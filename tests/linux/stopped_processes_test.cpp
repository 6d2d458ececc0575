// Finding the engine's stopped processes: below the given process only, through names that try to confuse the
// reader, and for real with a child that a signal stopped.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/stopped_processes.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

void writeStat(const std::filesystem::path& proc, int pid, const std::string& line) {
  std::filesystem::create_directories(proc / std::to_string(pid));
  std::ofstream(proc / std::to_string(pid) / "stat") << line;
}

TEST(StoppedProcesses, OnlyStoppedDescendantsOfTheRootAreFound) {
  testing::TempFolder proc;
  writeStat(proc.path(), 100, "100 (chromium) S 1 100 100 0");
  writeStat(proc.path(), 101, "101 (zygote) S 100 100 100 0");
  writeStat(proc.path(), 150, "150 (renderer) T 101 100 100 0");  // grandchild, stopped
  writeStat(proc.path(), 120, "120 (a) T 99 (x) S 100 100 0");    // a name that fakes its fields
  writeStat(proc.path(), 160, "160 (renderer) t 101 100 100 0");  // stopped by a tracer
  writeStat(proc.path(), 170, "170 (renderer) R 101 100 100 0");  // busy, not stopped
  writeStat(proc.path(), 300, "300 (other) T 1 300 300 0");       // stopped, but not the engine's
  writeStat(proc.path(), 90, "90 (child) T 100 100 100 0");       // a lower pid than its parent's
  writeStat(proc.path(), 400, "garbage");
  std::filesystem::create_directories(proc.path() / "self");
  auto stopped = stoppedDescendants(100, proc.path());
  EXPECT_EQ(stopped, (std::vector<pid_t>{90, 150, 160}));
  EXPECT_TRUE(stoppedDescendants(100, proc.path() / "missing").empty());
}

TEST(StoppedProcesses, AChildStoppedBySignalIsFoundAndEnded) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) pause();
  }
  kill(child, SIGSTOP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  EXPECT_EQ(stoppedDescendants(getpid()), std::vector<pid_t>{child});
  EXPECT_EQ(killStoppedDescendants(getpid()), 1u);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

}  // namespace
}  // namespace palumeno::platform::linuxos
