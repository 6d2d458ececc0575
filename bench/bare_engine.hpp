#pragma once
// The engine with nothing of the host around it: started with a page on its command line, reached over the
// same pipe, with the switches the host gives every engine (site isolation included) and the window size of
// the host's main window, so that only the host's own work differs.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/event_loop.hpp"
#include "platform/linux/devtools_connection.hpp"
#include "platform/linux/engine_options.hpp"
#include "platform/linux/engine_process.hpp"
#include "run_scope.hpp"
#include "support/result.hpp"

namespace palumeno::bench {

class BareEngine {
 public:
  // `failed` runs on the loop when the engine or its pipe ends before the benchmark is done with it.
  static Result<std::unique_ptr<BareEngine>> start(platform::EventLoop& loop,
                                                   const platform::linuxos::EngineOptions& options,
                                                   const std::filesystem::path& profile, const std::string& firstPage,
                                                   std::function<void(const std::string& reason)> failed);
  ~BareEngine();

  // Runs a script in the first page; nothing until the page's target is attached.
  void evaluate(const std::string& script, std::function<void(std::optional<nlohmann::json>)> done);
  pid_t pid() const { return process_->pid(); }
  // When the first page's target was first seen, if it has been.
  std::optional<std::chrono::steady_clock::time_point> pageTargetSeen() const { return pageTargetSeen_; }

 private:
  BareEngine(platform::EventLoop& loop, std::function<void(const std::string&)> failed);
  void findPageTarget();

  platform::EventLoop& loop_;
  std::function<void(const std::string&)> failed_;
  std::unique_ptr<platform::linuxos::EngineProcess> process_;
  std::unique_ptr<platform::linuxos::DevToolsConnection> connection_;
  std::string session_;
  std::optional<std::chrono::steady_clock::time_point> pageTargetSeen_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace palumeno::bench
