// The engine fails under a running till: its browser process is killed or its pages' renderers stop answering.
// The till comes back by itself each time, with the shell page and the framed service, and only an engine that
// keeps failing ends the program. The faults are real: signals to the engine's own processes.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

// The engine's renderers, found below its browser process.
std::vector<pid_t> renderersOf(pid_t engine) {
  std::vector<pid_t> found;
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state;
    pid_t parent = 0;
    fields >> state >> parent;
    parents[std::stoi(name)] = parent;
  }
  auto below = [&](pid_t pid) {
    for (int depth = 0; depth < 8 && pid > 1; ++depth)
      if ((pid = parents[pid]) == engine) return true;
    return false;
  };
  for (const auto& [pid, parent] : parents) {
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string args((std::istreambuf_iterator<char>(cmdline)), {});
    if (below(pid) && args.find("--type=renderer") != std::string::npos) found.push_back(pid);
  }
  return found;
}

// The profile folder an engine process was started on.
std::optional<std::string> profileOf(pid_t engine) {
  std::ifstream cmdline("/proc/" + std::to_string(engine) + "/cmdline");
  for (std::string arg; std::getline(cmdline, arg, '\0');)
    if (arg.starts_with("--user-data-dir=")) return arg.substr(16);
  return std::nullopt;
}

class EngineFaults : public FramedServiceTest {
 protected:
  void SetUp() override {
    auto options = testEngineOptions(site_);
    options.rendererHangTimeout = 2s;
    options.busyFrameGrace = 2s;
    host_ = std::make_unique<HostUnderTest>(site_, data_.path(), permissionTable(), std::vector<Plugin>{}, hostConfig(),
                                            nullptr, options);
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kServiceStartAddress);
    ASSERT_TRUE(frame);
    framed_ = *frame;
  }

  // The shell page answers an app-origin call and shows the framed service's start page.
  void expectTheTillIsBack() {
    auto frame = host_->frameWithUrl(kServiceStartAddress, 20s);
    ASSERT_TRUE(frame) << "the framed service did not come back";
    EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 15s, *frame));
    auto version = host_->eval("window.__BRIDGE__.core.invoke('plugin:app|version')");
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, std::string(hostConfig().appVersion));
  }
};

TEST_F(EngineFaults, AFramedPageThatNeverReturnsIsStartedAgainAfterItsGraceAndTheShellKeepsRunning) {
  ASSERT_TRUE(host_->eval("window.shellMarker = true"));
  ASSERT_TRUE(host_->eval("window.beforeTheHang = true", framed_));
  ::testing::internal::CaptureStderr();
  // Not awaited: the script never ends.
  (void)host_->commandInFrame(framed_, "Runtime.evaluate", {{"expression", "setTimeout(() => { for (;;) {} }, 0)"}},
                              2s);
  auto again = host_->frameWithUrl(kServiceStartAddress, 20s);
  ASSERT_TRUE(again);
  EXPECT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start' && !window.beforeTheHang",
                               20s, *again));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("stopped responding"), std::string::npos) << said;
  auto shell = host_->eval("window.shellMarker === true");
  ASSERT_TRUE(shell) << shell.error();
  EXPECT_EQ(*shell, true) << "the shell page was started again for its frame's hang";
  EXPECT_FALSE(host_->waitForExit(0s)) << "the program ended over a busy page";
}

TEST_F(EngineFaults, StoppedRenderersAreEndedAndTheirPagesStartAgain) {
  auto renderers = renderersOf(host_->enginePid());
  ASSERT_GE(renderers.size(), 2u) << "the shell and the framed service run in renderers of their own";
  for (pid_t pid : renderers) kill(pid, SIGSTOP);
  // A stopped renderer is ended, not resumed: whatever the host does, nothing of it may be left behind.
  ASSERT_TRUE(host_->waitForLoads(2, 30s)) << "the shell page did not start again";
  for (pid_t pid : renderers) kill(pid, SIGCONT);
  expectTheTillIsBack();
  EXPECT_FALSE(host_->waitForExit(0s));
}

TEST_F(EngineFaults, AKilledEngineIsStartedAgainOnTheSameProfile) {
  pid_t first = host_->enginePid();
  auto firstProfile = profileOf(first);
  ASSERT_TRUE(firstProfile);
  ::testing::internal::CaptureStderr();
  kill(first, SIGKILL);
  ASSERT_TRUE(host_->waitForLoads(2, 40s)) << "no new engine brought the shell page back";
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("it is started again"), std::string::npos) << said;
  ASSERT_NE(host_->enginePid(), first);
  EXPECT_EQ(profileOf(host_->enginePid()), firstProfile);
  expectTheTillIsBack();
}

TEST_F(EngineFaults, AnEngineThatFailsThreeTimesInAMinuteEndsTheProgram) {
  ::testing::internal::CaptureStderr();
  for (int failure = 1; failure <= 2; ++failure) {
    kill(host_->enginePid(), SIGKILL);
    ASSERT_TRUE(host_->waitForLoads(1 + failure, 40s)) << "no restart after failure " << failure;
  }
  kill(host_->enginePid(), SIGKILL);
  // Without a display the error notice cannot be shown, and the program ends at once.
  auto status = host_->waitForExit(30s);
  std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status) << "the program kept restarting its engine";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
}

}  // namespace
}  // namespace palumeno::testing
