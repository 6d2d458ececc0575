// Exit and restart asked for by the program's own page in the real engine: the program ends with the status
// asked for; a restart ends it with 0 and starts the real program file again, on the same profile, with the old
// arguments. The restart needs a display for the program it starts: desktop.process_restart runs it.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include "engine_harness.hpp"
#include "program_stand_in.hpp"
#include "run_program.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

TEST(ProcessExit, EndsTheProgramWithTheStatusAskedFor) {
  // A code whose low 8 bits are 0 is no success on a system that keeps only those bits.
  const std::pair<const char*, int> cases[] = {{"window.__BRIDGE__.process.exit(3)", 3},
                                               {"window.__BRIDGE__.process.exit()", 0},
                                               {"window.__BRIDGE__.process.exit(256)", 1},
                                               {"window.__BRIDGE__.process.exit(-1)", 255}};
  for (const auto& [call, status] : cases) {
    TempFolder data;
    HostUnderTest host(nullptr, data.path());
    ASSERT_TRUE(host.waitForLoads(1));
    // Refused requests leave the program running.
    auto refused = host.eval(R"((async () => {
      const invoke = window.__BRIDGE_INTERNALS__.invoke;
      const texts = [];
      for (const args of [{}, {code: 2147483648}, {code: '3'}])
        texts.push(await invoke('plugin:process|exit', args).then(() => 'ended', (e) => String(e)));
      return texts;
    })())");
    ASSERT_TRUE(refused) << refused.error();
    EXPECT_EQ(*refused,
              json({"invalid args `code` for command `exit`: command exit missing required key code",
                    "invalid args `code` for command `exit`: expected an integer from -2147483648 to 2147483647",
                    "invalid args `code` for command `exit`: expected an integer from -2147483648 to 2147483647"}));
    auto running = host.eval("1 + 1");
    EXPECT_TRUE(running && *running == json(2)) << "the program no longer runs scripts";
    (void)host.eval(std::string(call) + "; true");
    EXPECT_EQ(host.waitForExit(30s), std::optional<int>(status)) << call;
  }
}

TEST(ProcessRestart, StartsTheProgramAgainWithItsArgumentsOnTheSameProfile) {
  if (!engineOnDisplay()) GTEST_SKIP() << "the restarted program needs a display; desktop.process_restart runs this";
  const fs::path program = fs::canonical(PALUMENO_BUILD_DIR "/host/app/palumeno");
  ASSERT_TRUE(processesRunning(program).empty()) << "the program is running already";
  TempFolder data;
  const std::vector<std::string> arguments{"--till", "7", "", "ü b"};
  ProgramStandIn system(program, arguments);
  {
    HostUnderTest host(nullptr, data.path(), permissionTable(), {}, hostConfig(), &system);
    ASSERT_TRUE(host.waitForLoads(1));
    (void)host.eval("window.__BRIDGE__.process.relaunch(); true");
    EXPECT_EQ(host.waitForExit(30s), std::optional<int>(0));
  }
  // Exactly one program comes up, with the old arguments, and gets past the profile's lock to its window.
  auto running = waitForProcesses(program, 30s);
  ASSERT_EQ(running.size(), 1u) << "programs running after the restart";
  std::vector<std::string> expected{program.string()};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(commandLine(running[0]), expected);
  bool shown = false;
  for (auto waited = 0ms; waited < 90s && !shown && kill(running[0], 0) == 0; waited += 200ms) {
    shown = runProgram("xdotool", {"search", "--onlyvisible", "--class", "^palumeno$"}) == 0;
    if (!shown) std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(shown) << "the restarted program shows no window";
  platform::linuxos::LinuxSystem probe;
  auto lock = probe.lockFolder(probe.localDataDir() / std::string(hostConfig().appIdentifier));
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ(*lock, nullptr) << "the restarted program does not hold the profile";
  EXPECT_EQ(processesRunning(program).size(), 1u);
  kill(running[0], SIGKILL);  // its engine goes with it
}

}  // namespace
}  // namespace palumeno::testing
