// A million bridge calls from the shell page, headless, 64 in flight: app version over the message channel,
// raw bytes over the ipc scheme, and a listener made, heard once and dropped again. The host's resident
// memory is read after each 100,000 calls; its growth from the first reading to the last is the figure
// (a store that keeps something per call shows here).
// Usage: soak_bench [calls, default 1000000] [calls per reading, default 100000] [one kind only: 0, 1 or 2]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_setup.hpp"
#include "config/host_config.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "process_memory.hpp"
#include "app/host_app.hpp"

using namespace palumeno;
using namespace palumeno::platform::linuxos;

namespace {

// One step of calls; answers how many failed (none expected).
const char* kStepScript = R"(
  const B = window.__BRIDGE__;
  const kinds = [
    () => B.core.invoke('plugin:app|version'),
    () => B.core.invoke('plugin:app|version', new Uint8Array(16)),
    async () => {
      let heard;
      const done = new Promise((resolve) => { heard = resolve; });
      const unlisten = await B.event.listen('soak', () => heard());
      await B.core.invoke('plugin:event|emit', {event: 'soak', payload: {n: 1}});
      await done;
      await unlisten();
    },
  ];
  let next = 0, failed = 0;
  await Promise.all(Array.from({length: 64}, async () => {
    while (next < STEP) {
      const i = next++;
      try { await kinds[ONLY >= 0 ? ONLY : i % kinds.length](); } catch (e) { ++failed; }
    }
  }));
  return failed;
)";

}  // namespace

int main(int argc, char** argv) {
  long total = argc > 1 ? std::atol(argv[1]) : 1000000;
  long perReading = argc > 2 ? std::atol(argv[2]) : 100000;
  if (perReading < 1) perReading = 100000;
  if (total < perReading) total = perReading;
  auto data = bench::freshFolder();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  ChromiumWindowSystem windows(loop, bench::headlessEngine());
  HostApp app(hostConfig(), {loop, windows, dialogs, system});
  int only = argc > 3 ? std::atoi(argv[3]) : -1;
  std::string script = "(async () => { const STEP = " + std::to_string(perReading) +
                       ", ONLY = " + std::to_string(only) + ";" + kStepScript + "})()";
  std::vector<long> rss;
  long done = 0;
  auto started = std::chrono::steady_clock::now();
  std::function<void()> step = [&] {
    app.window()->evaluate(script, {}, [&](Result<std::string> result) {
      if (!result) {
        std::cerr << "calls failed: " << result.error() << std::endl;
        return loop.quit(1);
      }
      done += perReading;
      rss.push_back(bench::ownRssKb().value_or(0));
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      std::printf("%8ld calls: host RSS %ld KiB, %s failed, %.0f calls/s\n", done, rss.back(), result->c_str(),
                  static_cast<double>(done) / seconds);
      std::fflush(stdout);
      if (*result != "0") return loop.quit(1);
      if (done < total) return step();
      std::printf("host RSS growth from %ld to %ld calls: %.2f %%\n", perReading, done,
                  100.0 * static_cast<double>(rss.back() - rss.front()) / static_cast<double>(rss.front()));
      loop.quit(0);
    });
  };
  bool begun = false;
  app.onPageLoaded = [&](const std::string&) {
    if (begun) return;
    begun = true;
    step();
  };
  int status = app.run();
  std::filesystem::remove_all(data);
  return status;
}
