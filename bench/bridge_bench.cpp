// Round trips of bridge calls from the shell page, headless: the page's own `invoke` with JSON arguments, the
// message channel by itself and `invoke` with raw bytes (which go to the ipc scheme), 1,000 sequential calls
// each, against plain fetches of a loopback HTTP echo server by the same page in the same run; then calls
// per second with 64 in flight. The ratios come last.
// Usage: bridge_bench
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <future>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bench_setup.hpp"
#include "config/host_config.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "app/host_app.hpp"

using namespace palumeno;
using namespace palumeno::platform::linuxos;

namespace {

// The least an HTTP server can be: keep-alive, every request answered "ok" with CORS open.
class EchoServer {
 public:
  EchoServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 128);
    std::thread([this] {
      for (int client; (client = accept(listener_, nullptr, nullptr)) >= 0;)
        std::thread([client] { serve(client); }).detach();
    }).detach();
  }
  int port() const { return port_; }

 private:
  static void serve(int client) {
    std::string buffer;
    char chunk[4096];
    for (ssize_t n; (n = read(client, chunk, sizeof chunk)) > 0;) {
      bool broken = false;
      buffer.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = buffer.find("\r\n\r\n")) != std::string::npos;) {
        buffer.erase(0, end + 4);
        static const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
            "Access-Control-Allow-Headers: *\r\nContent-Length: 7\r\n\r\n\"1.0.0\"";
        if (write(client, answer.data(), answer.size()) < 0) broken = true;
      }
      if (broken) break;
    }
    close(client);
  }
  int listener_ = -1;
  int port_ = 0;
};

// Each path is timed in rounds that take turns, so that a slow phase of the machine falls on all of them.
// The page's clock ticks in 0.1 ms steps: besides per-call figures, the mean of each group of ten calls
// gives a median finer than one tick.
const char* kMeasure = R"(
  const stats = (xs) => { xs.sort((a, b) => a - b); return {median: xs[xs.length >> 1], p99: xs[Math.floor(xs.length * 0.99)]}; };
  const time = async (call, n, out, group) => {
    for (let i = 0; i < n; i += group) {
      const s = performance.now();
      for (let j = 0; j < group; ++j) {
        const t = performance.now();
        await call();
        if (group === 1) out.push(performance.now() - t);
      }
      if (group > 1) out.push((performance.now() - s) / group);
    }
  };
  const parallel = async (call, total = 4000, width = 64) => {
    let next = 0; const s = performance.now();
    await Promise.all(Array.from({length: width}, async () => { while (next++ < total) await call(); }));
    return total / ((performance.now() - s) / 1000);
  };
  const B = window.__BRIDGE__;
  const viaMessages = () => new Promise((resolve, reject) => {
    const I = window.__BRIDGE_INTERNALS__;
    const ok = I.transformCallback(resolve, true), err = I.transformCallback(reject, true);
    window.ipc.postMessage(JSON.stringify({cmd: 'plugin:app|version', callback: ok, error: err, payload: {}, options: {}, __BRIDGE_INVOKE_KEY__: KEY}));
  });
  const paths = {
    invoke: () => B.core.invoke('plugin:app|version'),
    messages: viaMessages,
    protocol: () => B.core.invoke('plugin:app|version', new Uint8Array(0)),
    echo: () => fetch(ECHO, {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'}).then((r) => r.json()),
  };
  const out = {};
  for (const name in paths) { await time(paths[name], 100, [], 1); out[name] = {single: [], grouped: []}; }
  for (let round = 0; round < 5; ++round)
    for (const name in paths) {
      await time(paths[name], 200, out[name].single, 1);
      await time(paths[name], 200, out[name].grouped, 10);
    }
  const result = {};
  for (const name in paths)
    result[name] = {...stats(out[name].single), grouped: stats(out[name].grouped).median, perSecond: await parallel(paths[name])};
  return result;
)";

}  // namespace

int main() {
  EchoServer echo;
  auto data = bench::freshFolder();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  EngineOptions options = bench::headlessEngine();
  // The echo server plays a public site, as the framed service would be.
  options.extraSwitches.push_back("--ip-address-space-overrides=127.0.0.1:" + std::to_string(echo.port()) + "=public");
  ChromiumWindowSystem windows(loop, options);
  HostApp app(hostConfig(), {loop, windows, dialogs, system});
  app.onPageLoaded = [&](const std::string&) {
    std::string script = std::string("(async () => { const KEY = ") + nlohmann::json(app.invokeKey()).dump() +
                         "; const ECHO = 'http://127.0.0.1:" + std::to_string(echo.port()) + "/echo';" + kMeasure +
                         "})()";
    app.window()->evaluate(script, {}, [&](Result<std::string> result) {
      if (!result) {
        std::cerr << "measurement failed: " << result.error() << std::endl;
        return loop.quit(1);
      }
      auto r = nlohmann::json::parse(*result);
      auto figure = [&](const char* path, const char* name) { return r[path][name].get<double>(); };
      for (auto [path, label] : {std::pair{"invoke", "invoke, JSON arguments:"},
                                 {"messages", "message channel:"},
                                 {"protocol", "invoke, raw bytes (ipc scheme):"},
                                 {"echo", "fetch, loopback echo:"}})
        std::printf("%-32s median %.3f ms (%.3f ms in groups of ten), p99 %.3f ms; 64 in flight %.0f calls/s\n", label,
                    figure(path, "median"), figure(path, "grouped"), figure(path, "p99"), figure(path, "perSecond"));
      std::printf("ratio invoke/echo median: %.3f\n", figure("invoke", "grouped") / figure("echo", "grouped"));
      std::printf("ratio invoke/echo p99: %.3f\n", figure("invoke", "p99") / figure("echo", "p99"));
      std::printf("ratio invoke/echo calls per second: %.1f\n",
                  figure("invoke", "perSecond") / figure("echo", "perSecond"));
      std::printf("message channel median: %.3f ms\n", figure("messages", "grouped"));
      loop.quit(0);
    });
  };
  int status = app.run();
  std::filesystem::remove_all(data);
  return status;
}
