// Start-up of the host against the bare engine, headless, median of N runs each:
//   host: from building the host to the shell page's load event (the framed service's address
//         refuses at once, so that the network's time is not counted);
//   bare: from starting the engine to the load event of a data: page, over the same pipe.
// Also the host process's own resident memory once the page is up (the engine runs apart).
// Usage: startup_bench [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bench_setup.hpp"
#include "config/host_config.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/devtools_connection.hpp"
#include "platform/linux/engine_process.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "src/lib/host_app.hpp"

using namespace palumeno;
using namespace palumeno::platform::linuxos;
using Clock = std::chrono::steady_clock;
using bench::freshFolder;

namespace {

long statusField(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

struct HostRun {
  double ms;
  long rssKb;
};

HostRun hostRun() {
  auto data = freshFolder();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  auto start = Clock::now();
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  ChromiumWindowSystem windows(loop, bench::headlessEngine());
  HostApp app(hostConfig(), {loop, windows, dialogs, system});
  HostRun run{-1, -1};
  app.onPageLoaded = [&](const std::string&) {
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Let the page's own requests (images) settle before reading the memory.
    loop.postDelayed(std::chrono::milliseconds(500), [&] {
      run.rssKb = statusField("VmRSS:");
      loop.quit(0);
    });
  };
  app.run();
  std::filesystem::remove_all(data);
  return run;
}

double bareRun() {
  auto data = freshFolder();
  GlibEventLoop loop;
  auto start = Clock::now();
  double ms = -1;
  EnginePipe pipe{};
  auto engine = findEngine(defaultEngineLocations());
  auto process = EngineProcess::start(*engine,
                                      {"--remote-debugging-pipe", "--headless=new", "--no-sandbox", "--no-first-run",
                                       "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                       "--user-data-dir=" + data.string(), "data:text/html,<title>bare</title><p>bare</p>"},
                                      [&](int) { loop.quit(1); }, pipe);
  DevToolsConnection devtools(pipe.commandFd, pipe.replyFd, nullptr, [&] { loop.quit(1); });
  std::string session;
  // The page may have loaded before anyone could listen, so ask it, as often as it takes.
  std::function<void()> poll = [&] {
    auto again = [&] { loop.postDelayed(std::chrono::milliseconds(5), poll); };
    if (session.empty()) {
      devtools.send("Target.getTargets", {}, {}, [&, again](const DevToolsReply& reply) {
        for (const auto& target : reply.result.value("targetInfos", Json::array()))
          if (target.value("type", "") == "page")
            return devtools.send("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, {},
                                 [&, again](const DevToolsReply& attached) {
                                   session = attached.result.value("sessionId", "");
                                   again();
                                 });
        again();
      });
      return;
    }
    devtools.send("Runtime.evaluate",
                  {{"expression", "location.protocol === 'data:' && document.readyState === 'complete'"}, {"returnByValue", true}},
                  session, [&, again](const DevToolsReply& reply) {
                    if (reply.ok && reply.result.value("result", Json::object()).value("value", false) == true) {
                      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                      return loop.quit(0);
                    }
                    again();
                  });
  };
  poll();
  loop.postDelayed(std::chrono::seconds(30), [&] { loop.quit(1); });
  loop.run();
  devtools.send("Browser.close");
  (*process)->waitForExit(std::chrono::seconds(3));
  std::filesystem::remove_all(data);
  return ms;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  std::vector<double> host, bare;
  long rss = 0;
  for (int i = 0; i < runs; ++i) {
    // Alternate so that a slow phase of the machine falls on both.
    HostRun run = hostRun();
    host.push_back(run.ms);
    rss = std::max(rss, run.rssKb);
    bare.push_back(bareRun());
    std::fprintf(stderr, "run %d: host %.0f ms, bare %.0f ms\n", i + 1, host.back(), bare.back());
  }
  double h = median(host), b = median(bare);
  std::printf("host start to shell page load: median %.0f ms over %d runs\n", h, runs);
  std::printf("bare engine to data: page load: median %.0f ms over %d runs\n", b, runs);
  std::printf("ratio host/bare: %.2f\n", h / b);
  std::printf("host process resident memory after start (engine excluded): %.1f MiB\n", rss / 1024.0);
  return 0;
}
