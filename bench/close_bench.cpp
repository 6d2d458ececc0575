// How long the program takes to close while a page's update transfer waits on a server that sends one byte a
// second: from the page's exit request (or the window's close) to the end of HostApp::run, which is after every
// worker has been joined, the engine has ended and the profile has been let go of. Headless, one host per run.
// Usage: close_bench [runs per kind]   (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_setup.hpp"
#include "engine_harness.hpp"
#include "trickling_update.hpp"

namespace {

using namespace palumeno;
using namespace palumeno::testing;
using Clock = std::chrono::steady_clock;

struct Kind {
  const char* name;
  const char* endpoint;
  const char* pendingScript;
  bool byTheWindow;
};

// Milliseconds from the close to the program's end; negative when the run failed.
double closeOnce(TricklingUpdate& server, const Kind& kind) {
  const std::string settings = server.pluginSettings(kind.endpoint);
  HostConfig config = hostConfig();
  config.pluginSettings = settings;
  const auto data = bench::freshFolder();
  double figure = -1;
  {
    HostUnderTest host(nullptr, data, permissionTable(), {}, config, nullptr, bench::headlessEngine());
    if (!host.waitForLoads(1) || !host.eval(kind.pendingScript)) return figure;
    for (int i = 0; i < 300 && server.underWay() == 0; ++i) std::this_thread::sleep_for(100ms);
    if (server.underWay() == 0) return figure;
    const auto start = Clock::now();
    if (kind.byTheWindow) {
      auto targets = host.browserCommand("Target.getTargets");
      if (!targets) return figure;
      for (const auto& target : targets->value("targetInfos", nlohmann::json::array()))
        if (target.value("type", "") == "page")
          (void)host.browserCommand("Target.closeTarget", {{"targetId", target.value("targetId", "")}});
    }
    // The script's own reply may never come once the program ends: its wait is no part of the figure.
    std::thread asking;
    if (!kind.byTheWindow) asking = std::thread([&] { (void)host.eval("window.__BRIDGE__.process.exit(0); true"); });
    if (host.waitForExit(200s) == std::optional<int>(0))
      figure = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (asking.joinable()) asking.join();
  }
  std::filesystem::remove_all(data);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Kind kinds[] = {{"exit-during-check", "/trickle", kPendingCheck, false},
                        {"exit-during-download", "/files/manifest.json", kPendingDownload, false},
                        {"close-during-check", "/trickle", kPendingCheck, true},
                        {"close-during-download", "/files/manifest.json", kPendingDownload, true}};
  TricklingUpdate server;
  for (const auto& kind : kinds) {
    std::vector<double> figures;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
      double figure = closeOnce(server, kind);
      if (figure < 0)
        ++failed;
      else
        figures.push_back(figure);
    }
    std::sort(figures.begin(), figures.end());
    if (figures.empty()) {
      std::printf("%-22s  no run counted (%d failed)\n", kind.name, failed);
      continue;
    }
    std::printf("%-22s  close to end: median %7.1f ms  min %7.1f  max %7.1f  (%zu runs, %d failed)\n", kind.name,
                figures[figures.size() / 2], figures.front(), figures.back(), figures.size(), failed);
  }
  return 0;
}
