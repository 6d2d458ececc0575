/*
 * Starts an engine process, speaks DevTools to it over a pipe and runs scripts in its first page.
 * start() creates the process, then the connection on the pipe's ends, then sets findPageTarget()
 * polling until a page target appears and can be attached to. The session id that the attach
 * returns is where evaluate() sends its scripts. Target replies and the retry timer come back
 * later and hold only a weak reference to alive_, so they do nothing once the object is gone.
 */
#include "bare_engine.hpp"

#include <unistd.h>

#include "config/host_config.hpp"
#include "platform/linux/engine_command_line.hpp"

namespace palumeno::bench {

using namespace std::chrono_literals;
using platform::linuxos::DevToolsReply;
using platform::linuxos::Json;

namespace {

// The host's own engine command line, so that the baseline cannot drift from what it is measured against. Only
// the first page differs: the bare engine has no interception to set up before it loads.
std::vector<std::string> switches(const platform::linuxos::EngineOptions& options, const std::filesystem::path& profile,
                                  const std::string& firstPage) {
  platform::linuxos::EngineOptions headless = options;
  headless.headless = true;
  platform::WebViewSpec webView;
  webView.profileDir = profile;
  auto list = platform::linuxos::engineCommandLine(headless, hostConfig().windows.front(), webView, geteuid() == 0);
  // The last entry is the first page's address, so this swaps the page and keeps the switches
  // before it.
  list.back() = firstPage;
  return list;
}

}  // namespace

BareEngine::BareEngine(platform::EventLoop& loop, std::function<void(const std::string&)> failed)
    : loop_(loop), failed_(std::move(failed)) {}

Result<std::unique_ptr<BareEngine>> BareEngine::start(platform::EventLoop& loop,
                                                      const platform::linuxos::EngineOptions& options,
                                                      const std::filesystem::path& profile,
                                                      const std::string& firstPage,
                                                      std::function<void(const std::string&)> failed) {
  auto binary = platform::linuxos::findEngine(options.engineLocations);
  if (!binary) return Error{"no engine installed"};
  auto engine = std::unique_ptr<BareEngine>(new BareEngine(loop, std::move(failed)));
  // Moving the unique_ptr to the caller does not move the object, so both callbacks can keep this
  // pointer.
  BareEngine* self = engine.get();
  platform::linuxos::EnginePipe pipe{};
  auto process = platform::linuxos::EngineProcess::start(
      *binary, switches(options, profile, firstPage), {},
      [self](int status) { self->failed_("the engine ended (wait status " + std::to_string(status) + ")"); }, pipe);
  if (!process) return Error{process.error()};
  engine->process_ = std::move(*process);
  engine->connection_ = std::make_unique<platform::linuxos::DevToolsConnection>(
      pipe.commandFd, pipe.replyFd, nullptr, [self] { self->failed_("the engine's pipe closed"); });
  engine->findPageTarget();
  return engine;
}

BareEngine::~BareEngine() {
  // As the host does: let the engine close its profile, then make sure it is gone.
  if (process_->running()) {
    // No reply is awaited here: the two-second wait is for the process itself to exit.
    connection_->send("Browser.close");
    process_->waitForExit(2s);
  }
  connection_.reset();
  process_.reset();
}

void BareEngine::findPageTarget() {
  // The page may exist before anyone could listen for it, so ask, as often as it takes.
  connection_->send(
      "Target.getTargets", {}, {}, [this, alive = std::weak_ptr<int>(alive_)](const DevToolsReply& reply) {
        if (!alive.lock()) return;
        for (const auto& target : reply.result.value("targetInfos", Json::array()))
          if (target.value("type", "") == "page") {
            // Taken before the attach, so the attach's round trip is not counted in it.
            pageTargetSeen_ = std::chrono::steady_clock::now();
            return connection_->send("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, {},
                                     [this, alive](const DevToolsReply& attached) {
                                       if (alive.lock()) session_ = attached.result.value("sessionId", "");
                                     });
          }
        // No page yet: ask again in 10 ms, so the recorded time can trail the page's appearance by
        // that plus a round trip.
        loop_.postDelayed(10ms, [this, alive] {
          if (alive.lock()) findPageTarget();
        });
      });
}

// Besides the unattached case, nullopt means that the command failed or the script threw. A script
// that yields undefined has no value in the reply and gives a JSON null instead, so callers can
// tell the two apart. A returned promise is awaited first.
void BareEngine::evaluate(const std::string& script, std::function<void(std::optional<nlohmann::json>)> done) {
  if (session_.empty()) return done(std::nullopt);
  connection_->send("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}},
                    session_, [done](const DevToolsReply& reply) {
                      const Json& result = reply.result.value("result", Json::object());
                      if (!reply.ok || reply.result.contains("exceptionDetails")) return done(std::nullopt);
                      done(result.value("value", Json()));
                    });
}

}  // namespace palumeno::bench
