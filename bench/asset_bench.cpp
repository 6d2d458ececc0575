// Built-in assets as the shell page fetches them, headless: N sequential fetches each (no-store, body read
// to the end) of the largest built-in image (/icon.png) and of a 2 MB incompressible asset that only this
// build carries, through the program's own path (the app scheme, Fetch interception, the same window),
// against the same bytes from a minimal loopback HTTP server, fetched by the same page in the same run.
// The two sources alternate fetch by fetch, so a slow phase of the machine falls on both.
// Usage: asset_bench [fetches]   (200 each by default)
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "assets/content_type.hpp"
#include "bench_assets.hpp"
#include "bench_setup.hpp"
#include "config/host_config.hpp"
#include "app/program_permissions.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "run_scope.hpp"
#include "app/host_app.hpp"
#include "static_server.hpp"

using namespace palumeno;
using namespace palumeno::bench;
using namespace palumeno::platform::linuxos;
using namespace std::chrono_literals;

namespace {

struct Asset {
  const char* label;  // in the output
  const char* path;
};
constexpr Asset kAssets[] = {{"icon", "/icon.png"}, {"2mb", "/noise-2mb.bin"}};

// Per asset: {host: {median, p99}, static: {median, p99}} in ms. A wrong status or length fails the whole.
constexpr const char* kMeasure = R"(
  const stats = (xs) => { xs.sort((a, b) => a - b); return {median: xs[xs.length >> 1], p99: xs[Math.floor(xs.length * 0.99)]}; };
  const once = async (url, size) => {
    const s = performance.now();
    const response = await fetch(url, {cache: 'no-store'});
    const body = await response.arrayBuffer();
    const t = performance.now() - s;
    if (!response.ok || body.byteLength !== size) throw new Error(url + ': status ' + response.status + ', ' + body.byteLength + ' bytes');
    return t;
  };
  const results = {};
  for (const asset of ASSETS) {
    const host = [], plain = [];
    for (let i = 0; i < 10; ++i) { await once(asset.path, asset.size); await once(STATIC + asset.path, asset.size); }
    for (let i = 0; i < N; ++i) { host.push(await once(asset.path, asset.size)); plain.push(await once(STATIC + asset.path, asset.size)); }
    results[asset.label] = {host: stats(host), static: stats(plain), size: asset.size};
  }
  return results;
)";

}  // namespace

int main(int argc, char** argv) {
  int fetches = argc > 1 ? std::atoi(argv[1]) : 200;
  const AssetTable& assets = builtInAndBenchAssets();
  std::map<std::string, StaticFile> files;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& asset : kAssets) {
    auto body = assets.read(asset.path);
    if (!body) {
      std::fprintf(stderr, "asset %s is not in the table\n", asset.path);
      return 1;
    }
    list.push_back({{"label", asset.label}, {"path", asset.path}, {"size", body->size()}});
    // The type the app scheme gives it, so that both sources answer alike.
    files[asset.path] = {*body, std::string(contentType(asset.path, *body))};
  }
  StaticServer server(std::move(files));

  auto data = freshFolder();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  EngineOptions options = headlessEngine();
  // As the bridge benchmark's echo server: the loopback server plays a public site, as the service would be.
  options.extraSwitches.push_back("--ip-address-space-overrides=127.0.0.1:" + std::to_string(server.port()) +
                                  "=public");
  ChromiumWindowSystem windows(loop, options);
  HostApp app(hostConfig(), {loop, windows, dialogs, system}, permissionTable(), assets);
  RunScope scope(loop, 60s + fetches * 2s, [] { return std::string("the fetches"); });
  bool started = false;
  app.onPageLoaded = [&](const std::string&) {
    if (std::exchange(started, true)) return;
    std::string script = "(async () => { const N = " + std::to_string(fetches) + "; const ASSETS = " + list.dump() +
                         "; const STATIC = 'http://127.0.0.1:" + std::to_string(server.port()) + "';" + kMeasure +
                         "})()";
    app.window()->evaluate(script, {}, [&](Result<std::string> result) {
      if (!result) return scope.fail("the measurement failed: " + result.error());
      auto r = nlohmann::json::parse(*result);
      for (const auto& asset : kAssets) {
        const auto& a = r[asset.label];
        std::printf(
            "%-5s (%7zu bytes) app scheme: median %.3f ms, p99 %.3f ms; loopback static: median %.3f ms, p99 %.3f ms\n",
            asset.label, a["size"].get<std::size_t>(), a["host"]["median"].get<double>(),
            a["host"]["p99"].get<double>(), a["static"]["median"].get<double>(), a["static"]["p99"].get<double>());
      }
      for (const auto& asset : kAssets) {
        const auto& a = r[asset.label];
        std::printf("ratio %s host/static: %.2f\n", asset.label,
                    a["host"]["median"].get<double>() / a["static"]["median"].get<double>());
      }
      loop.quit(0);
    });
  };
  std::fprintf(stderr, "%d fetches of each asset from each source\n", fetches);
  int status = app.run();
  std::filesystem::remove_all(data);
  if (scope.failure()) std::fprintf(stderr, "asset_bench failed: %s\n", scope.failure()->c_str());
  return status;
}
