// Closing the program while a page's update check or download waits on a server that sends one byte a second:
// the page's exit and the window's close still end the program with status 0, the transfer goes with it, and the
// next start on the same profile comes up at once rather than finding the program still running. The limits
// here only catch a hang (the old close took up to 150 s); bench/close_bench measures how long closing takes.
#include <gtest/gtest.h>

#include <thread>

#include "engine_harness.hpp"
#include "trickling_update.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

// Closes the top page as the user's close of the window does: the engine's page target goes away.
void closeTheWindow(EngineHarness& host) {
  auto targets = host.browserCommand("Target.getTargets");
  ASSERT_TRUE(targets) << targets.error();
  for (const auto& target : targets->value("targetInfos", json::array()))
    if (target.value("type", "") == "page" && target.value("url", "").starts_with("http://app.localhost")) {
      (void)host.browserCommand("Target.closeTarget", {{"targetId", target.value("targetId", "")}});
      return;
    }
  FAIL() << "no page of the app origin: " << targets->dump();
}

TEST(ClosingDuringATransfer, TheProgramEndsAndTheNextStartComesUpAtOnce) {
  struct Case {
    const char* pending;
    const char* endpoint;
    const char* pendingScript;
    bool byTheWindow;  // the window's close, or else the page's exit
  };
  const Case cases[] = {
      {"check", "/trickle", kPendingCheck, false},
      {"download", "/files/manifest.json", kPendingDownload, false},
      {"check", "/trickle", kPendingCheck, true},
      {"download", "/files/manifest.json", kPendingDownload, true},
  };
  TricklingUpdate server;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pending) + (c.byTheWindow ? ", window closed" : ", page's exit"));
    const std::string settings = server.pluginSettings(c.endpoint);
    HostConfig config = hostConfig();
    config.pluginSettings = settings;
    TempFolder data;
    {
      HostUnderTest host(nullptr, data.path(), permissionTable(), {}, config);
      ASSERT_TRUE(host.waitForLoads(1));
      auto started = host.eval(c.pendingScript);
      ASSERT_TRUE(started && *started == json(true)) << (started ? started->dump() : started.error());
      bool waiting = false;
      for (auto waited = 0ms; !waiting && waited < 30s; waited += 100ms) {
        waiting = server.underWay() > 0;
        if (!waiting) std::this_thread::sleep_for(100ms);
      }
      ASSERT_TRUE(waiting) << "the page's transfer never reached the server";
      auto outcome = host.eval("window.transferOutcome || 'waiting'");
      ASSERT_TRUE(outcome && *outcome == json("waiting")) << (outcome ? outcome->dump() : outcome.error());

      if (c.byTheWindow)
        closeTheWindow(host);
      else
        (void)host.eval("window.__BRIDGE__.process.exit(0); true");
      EXPECT_EQ(host.waitForExit(60s), std::optional<int>(0)) << "the program did not end";
    }
    // The transfer ended with the program: the server sees its client gone.
    bool gone = false;
    for (auto waited = 0ms; !gone && waited < 30s; waited += 100ms) {
      gone = server.underWay() == 0;
      if (!gone) std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(gone) << "the transfer went on after the program ended";
    // The profile is free for the next start, which shows its page.
    HostUnderTest next(nullptr, data.path(), permissionTable(), {}, config);
    EXPECT_TRUE(next.waitForLoads(1)) << "the next start did not come up";
    auto running = next.eval("1 + 1");
    EXPECT_TRUE(running && *running == json(2)) << "the next start runs no scripts";
  }
}

}  // namespace
}  // namespace palumeno::testing
