#pragma once
// This machine's system, except for which program the host takes itself to be and the arguments it takes itself
// to have been started with; and how a test finds the programs started from it.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_system.hpp"
#include "minisign_tool.hpp"
#include "x_display.hpp"

namespace palumeno::testing {

class ProgramStandIn final : public platform::System {
 public:
  ProgramStandIn(std::filesystem::path program, std::vector<std::string> arguments)
      : real_(std::filesystem::path(PALUMENO_UPDATE_STEP)),
        program_(std::move(program)),
        arguments_(std::move(arguments)) {}
  Result<Unit> randomBytes(std::span<std::uint8_t> out) override { return real_.randomBytes(out); }
  std::filesystem::path localDataDir() override { return real_.localDataDir(); }
  std::filesystem::path homeDir() override { return real_.homeDir(); }
  std::filesystem::path tempDir() override { return real_.tempDir(); }
  std::optional<std::string> environment(const std::string& name) override { return real_.environment(name); }
  Result<std::unique_ptr<FolderLock>> lockFolder(const std::filesystem::path& folder) override {
    return real_.lockFolder(folder);
  }
  Result<std::unique_ptr<CallListener>> listenForCalls(const std::filesystem::path& folder,
                                                       std::function<void()> called) override {
    return real_.listenForCalls(folder, std::move(called));
  }
  Result<Unit> callRunningProgram(const std::filesystem::path& folder) override {
    return real_.callRunningProgram(folder);
  }
  Result<Unit> openWithDefaultHandler(const std::string& address) override {
    return real_.openWithDefaultHandler(address);
  }
  Result<Unit> startProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    return real_.startProgram(program, arguments);
  }
  std::optional<std::filesystem::path> executablePath() override { return program_; }
  std::vector<std::string> programArguments() override { return arguments_; }
  Result<std::filesystem::path> makePrivateFolder(const std::string& prefix) override {
    return real_.makePrivateFolder(prefix);
  }
  Result<Unit> launchInstaller(const InstallerLaunch& launch) override { return real_.launchInstaller(launch); }

 private:
  platform::linuxos::LinuxSystem real_;
  std::filesystem::path program_;
  std::vector<std::string> arguments_;
};

inline std::vector<std::string> commandLine(pid_t pid) {
  std::string all = readFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(all.substr(start, end - start));
  return words;
}

// The processes running the program file, in no order. A process caught inside its exec already shows the new
// program but no arguments yet; it is left out until it has them.
inline std::vector<pid_t> processesRunning(const std::filesystem::path& program) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    auto exe = std::filesystem::read_symlink(entry.path() / "exe", gone);
    if (gone || exe != program) continue;
    auto pid = static_cast<pid_t>(std::stoi(name));
    if (!commandLine(pid).empty()) found.push_back(pid);
  }
  return found;
}

// The processes running the program file once at least one is there, or none after the limit.
inline std::vector<pid_t> waitForProcesses(const std::filesystem::path& program, std::chrono::milliseconds limit) {
  using namespace std::chrono_literals;
  auto running = processesRunning(program);
  for (auto waited = 0ms; waited < limit && running.empty(); waited += 100ms) {
    std::this_thread::sleep_for(100ms);
    running = processesRunning(program);
  }
  return running;
}

}  // namespace palumeno::testing
