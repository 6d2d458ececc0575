#pragma once
// The web engine as a child process, reached over the DevTools pipe only (no debugging port).
#include <chrono>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/result.hpp"

namespace palumeno::platform::linuxos {

// Where the engine is looked for, first match wins.
std::vector<std::filesystem::path> defaultEngineLocations();
std::optional<std::filesystem::path> findEngine(const std::vector<std::filesystem::path>& locations);

struct EnginePipe {
  int commandFd;  // we write commands here
  int replyFd;    // we read replies and events here
};

class EngineProcess {
 public:
  // Starts the engine with the given switches and environment (the host's own when empty); `exited` runs on the
  // main loop with the wait status.
  static Result<std::unique_ptr<EngineProcess>> start(const std::filesystem::path& binary,
                                                      const std::vector<std::string>& switches,
                                                      const std::vector<std::string>& environment,
                                                      std::function<void(int waitStatus)> exited, EnginePipe& pipe);
  ~EngineProcess();
  pid_t pid() const { return pid_; }
  bool running() const { return running_; }
  // Blocks until the engine has ended or the time is up; true when it ended.
  bool waitForExit(std::chrono::milliseconds limit);

 private:
  EngineProcess() = default;
  static void onChildExit(int pid, int waitStatus, void* self);
  pid_t pid_ = -1;
  unsigned watch_ = 0;
  bool running_ = false;
  std::function<void(int)> exited_;
};

}  // namespace palumeno::platform::linuxos
