// Start-up and memory of the host against the bare engine, headless, site isolation on, rounds of three
// runs (host, bare engine on a data: page, bare engine on the service's stand-in) so that a slow phase of
// the machine falls on all of them:
//   splash-paint  program start to the shell page's first contentful paint (the splash), against engine
//                 start to the first contentful paint of a data: page with text;
//   framed-dcl    program start to DOMContentLoaded of the framed service, against engine start to
//                 DOMContentLoaded of the same address as the engine's first page. The service is the
//                 browser tests' loopback HTTPS stand-in, reached through the same resolver rule and
//                 certificate switch in both;
//   shell-load    program start to the shell page's load event (it waits for the frame), against the data:
//                 page's load event;
//   engine-pss    the summed PSS of the engine's processes once settled, shell page and framed stand-in
//                 against the stand-in alone; and the bench process's own RSS (engine excluded).
// Times are read in the documents (performance.timeOrigin plus the entry's time, epoch milliseconds) against
// the wall clock read at start: the entries stay in the document, so a figure can be read whenever the
// benchmark gets to it, from the host's frames as from the bare page, without listening to the engine from
// before the document exists. A run that fails (time-out, engine gone, a figure missing) is reported with its
// reason and left out of every median.
// Usage: startup_bench [runs]
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include "bare_engine.hpp"
#include "bench_setup.hpp"
#include "config/host_config.hpp"
#include "engine_harness.hpp"
#include "hosted_site.hpp"
#include "page_timing.hpp"
#include "platform/linux/chromium_window.hpp"
#include "platform/linux/chromium_window_system.hpp"
#include "platform/linux/glib_event_loop.hpp"
#include "platform/linux/gtk_dialogs.hpp"
#include "platform/linux/linux_system.hpp"
#include "process_memory.hpp"
#include "round_guard.hpp"
#include "run_scope.hpp"
#include "app/host_app.hpp"
#include "tally.hpp"

using namespace palumeno;
using namespace palumeno::bench;
using namespace palumeno::platform::linuxos;
using namespace std::chrono_literals;

namespace {

constexpr auto kRunLimit = 30s;
// How long a page is left to settle (the splash has gone at 2.2 s) before its memory is read.
constexpr auto kSettle = 3s;
constexpr auto kRoundLimit = 3 * kRunLimit + 30s;
constexpr const char* kDataPage = "data:text/html,<title>bare</title><p>bare engine</p>";

// Kinds of run.
constexpr const char* kHost = "host";
constexpr const char* kBarePaint = "bare data: page";
constexpr const char* kBareSite = "bare stand-in";

struct Ratio {
  const char* name;
  const char* hostKind;
  const char* hostFigure;
  const char* bareKind;
  const char* bareFigure;
};
constexpr Ratio kRatios[] = {
    {"splash-paint", kHost, "shell paint", kBarePaint, "page paint"},
    {"framed-dcl", kHost, "framed dcl", kBareSite, "page dcl"},
    {"shell-load", kHost, "shell load", kBarePaint, "page load"},
    {"engine-pss", kHost, "memory engine-pss", kBareSite, "memory engine-pss"},
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Takes the engine's memory, and the bench process's own when asked, into the figures.
bool readMemory(pid_t engine, bool own, Figures& figures) {
  auto pss = treePssKb(engine);
  auto rss = ownRssKb();
  if (!pss || (own && !rss)) return false;
  figures["memory engine-pss"] = *pss / 1024.0;
  if (own) figures["memory host-rss"] = *rss / 1024.0;
  return true;
}

Result<Figures> hostRun(const testing::HostedSite& site) {
  auto data = freshFolder();
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  auto wallStart = std::chrono::system_clock::now();
  auto start = std::chrono::steady_clock::now();
  GlibEventLoop loop;
  LinuxSystem system;
  GtkDialogs dialogs(system);
  EngineOptions options = testing::testEngineOptions(&site);
  options.headless = true;
  ChromiumWindowSystem windows(loop, options);
  HostApp app(hostConfig(), {loop, windows, dialogs, system});

  Figures figures;
  std::set<std::string> awaited = {"the shell page's load", "its paint", "the framed document's DOMContentLoaded",
                                   "the memory reading"};
  RunScope scope(loop, kRunLimit, [&] { return joined(awaited); });
  auto arrived = [&](const std::string& what) {
    awaited.erase(what);
    if (awaited != std::set<std::string>{"the memory reading"}) return;
    scope.later(kSettle, [&] {
      auto* window = dynamic_cast<ChromiumWindow*>(app.window());
      if (!window || !readMemory(window->enginePid(), true, figures))
        return scope.fail("the engine's memory is unreadable");
      awaited.clear();
      loop.quit(0);
    });
  };
  auto inFrame = [&](std::function<std::optional<std::string>()> frameId) -> Evaluator {
    return [&app, frameId](const std::string& script, std::function<void(std::optional<nlohmann::json>)> done) {
      auto id = frameId();
      if (!id) return done(std::nullopt);
      app.window()->evaluate(script, *id, [done](Result<std::string> value) {
        if (!value) return done(std::nullopt);
        auto json = nlohmann::json::parse(*value, nullptr, false);
        done(json.is_discarded() ? std::nullopt : std::optional(json));
      });
    };
  };
  Evaluator top = inFrame([&]() -> std::optional<std::string> {
    if (!app.window()) return std::nullopt;
    return "";
  });
  Evaluator framed = inFrame([&]() -> std::optional<std::string> {
    if (!app.window()) return std::nullopt;
    for (const auto& frame : app.window()->frames())
      if (!frame.parentId.empty() && frame.url.starts_with(serviceAppUrl())) return frame.id;
    return std::nullopt;
  });

  app.onPageLoaded = [&](const std::string&) {
    if (!awaited.contains("the shell page's load")) return;
    figures["shell load seen by host"] = msSince(start);
    arrived("the shell page's load");
    scope.poll(top, kPaintScript, [&](const nlohmann::json& timeline) {
      addTimeline(figures, "shell", timeline, wallStart);
      arrived("its paint");
    });
    scope.poll(framed, kDocumentScript, [&](const nlohmann::json& timeline) {
      addTimeline(figures, "framed", timeline, wallStart);
      arrived("the framed document's DOMContentLoaded");
    });
  };
  int status = app.run();
  std::filesystem::remove_all(data);
  if (scope.failure()) return Error{*scope.failure()};
  if (status != 0) return Error{"the host ended with status " + std::to_string(status) + " (its reason is above)"};
  return figures;
}

// The bare engine started on `firstPage`, until `script` yields its figures (and the memory, if asked).
Result<Figures> bareRun(const EngineOptions& options, const std::string& firstPage, const char* script, bool memory) {
  auto data = freshFolder();
  auto wallStart = std::chrono::system_clock::now();
  auto start = std::chrono::steady_clock::now();
  GlibEventLoop loop;
  Figures figures;
  std::string awaited = "the page target";
  RunScope scope(loop, kRunLimit, [&] { return awaited; });
  auto engine =
      BareEngine::start(loop, options, data, firstPage, [&](const std::string& reason) { scope.fail(reason); });
  if (!engine) return Error{engine.error()};
  auto* bare = engine->get();
  Evaluator page = [&](const std::string& script, std::function<void(std::optional<nlohmann::json>)> done) {
    if (bare->pageTargetSeen()) awaited = "the page's figures";
    bare->evaluate(script, std::move(done));
  };
  scope.poll(page, script, [&](const nlohmann::json& timeline) {
    figures["page target seen"] = std::chrono::duration<double, std::milli>(*bare->pageTargetSeen() - start).count();
    addTimeline(figures, "page", timeline, wallStart);
    if (!memory) return loop.quit(0);
    awaited = "the memory reading";
    scope.later(kSettle, [&] {
      if (!readMemory(bare->pid(), false, figures)) return scope.fail("the engine's memory is unreadable");
      loop.quit(0);
    });
  });
  loop.run();
  engine->reset();
  std::filesystem::remove_all(data);
  if (scope.failure()) return Error{*scope.failure()};
  return figures;
}

void report(Tally& tally, int round, const char* kind, Result<Figures> run) {
  if (!run) {
    std::fprintf(stderr, "run %d %s: FAILED, left out: %s\n", round, kind, run.error().c_str());
    return tally.failed(kind);
  }
  std::string line;
  for (const auto& [name, value] : *run)
    line += (line.empty() ? "" : ", ") + name + " " + std::to_string(static_cast<long>(value + 0.5));
  std::fprintf(stderr, "run %d %s: %s\n", round, kind, line.c_str());
  tally.counted(kind, std::move(*run));
}

void summary(const Tally& tally) {
  for (const char* kind : {kHost, kBarePaint, kBareSite}) {
    std::printf("%s: %d runs counted, %d failed\n", kind, tally.countedRuns(kind), tally.failedRuns(kind));
    for (const auto& name : tally.figureNames(kind)) {
      bool memory = name.starts_with("memory ");
      std::printf("  %-34s median %8.1f %s\n", name.c_str(), *tally.median(kind, name), memory ? "MiB" : "ms");
    }
  }
  for (const auto& ratio : kRatios) {
    auto host = tally.median(ratio.hostKind, ratio.hostFigure), bare = tally.median(ratio.bareKind, ratio.bareFigure);
    if (host && bare)
      std::printf("ratio %s host/bare: %.2f\n", ratio.name, *host / *bare);
    else
      std::printf("ratio %s host/bare: n/a (no counted runs)\n", ratio.name);
  }
  if (auto rss = tally.median(kHost, "memory host-rss"))
    std::printf("host rss: %.1f MiB\n", *rss);
  else
    std::printf("host rss: n/a (no counted runs)\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 10;
  testing::HostedSite site{std::string(hostConfig().serviceHost)};
  EngineOptions siteOptions = testing::testEngineOptions(&site);
  Tally tally;
  RoundGuard guard([&] { summary(tally); });
  for (int round = 1; round <= runs; ++round) {
    guard.arm(kRoundLimit);
    report(tally, round, kHost, hostRun(site));
    report(tally, round, kBarePaint, bareRun(siteOptions, kDataPage, kPaintScript, false));
    report(tally, round, kBareSite, bareRun(siteOptions, serviceAppUrl(), kDocumentScript, true));
  }
  std::fprintf(stderr, "%d rounds done\n", runs);
  summary(tally);
  return 0;
}
