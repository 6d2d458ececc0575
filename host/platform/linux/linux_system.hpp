#pragma once
#include <mutex>
#include <vector>

#include "platform/system.hpp"

namespace palumeno::platform::linuxos {

// This program's file as /proc/self/exe names it now, without the mark of a removed file.
std::optional<std::filesystem::path> runningProgramFile();

class LinuxSystem final : public System {
 public:
  // `updateStep` is the program that installs an update after this one has ended; by default the
  // palumeno-update-step beside this program's own file.
  explicit LinuxSystem(std::optional<std::filesystem::path> updateStep = std::nullopt);
  // Lets a waiting update step go on: the program has let go of everything by the time its system goes.
  ~LinuxSystem() override;
  Result<Unit> randomBytes(std::span<std::uint8_t> out) override;
  // $XDG_DATA_HOME, else ~/.local/share.
  std::filesystem::path localDataDir() override;
  // $HOME, else the user's entry in the password database, else /.
  std::filesystem::path homeDir() override;
  // $TMPDIR when it is an absolute path, else /tmp.
  std::filesystem::path tempDir() override;
  std::optional<std::string> environment(const std::string& name) override;
  // A lock file in the folder, held with flock.
  Result<std::unique_ptr<FolderLock>> lockFolder(const std::filesystem::path& folder) override;
  // A Unix socket in the folder (profile_rendezvous.hpp).
  Result<std::unique_ptr<CallListener>> listenForCalls(const std::filesystem::path& folder,
                                                       std::function<void()> called) override;
  Result<Unit> callRunningProgram(const std::filesystem::path& folder) override;
  // Through GIO, which reads the desktop's own handler choice (mimeapps.list and .desktop files) in this process.
  Result<Unit> openWithDefaultHandler(const std::string& address) override;
  // posix_spawnp in a session of its own, stdin on /dev/null, no other descriptor of this program; the main
  // loop reaps it.
  Result<Unit> startProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  // Resolved when this object is made, at the program's start: later, /proc/self/exe names a file that an upgrade
  // has removed.
  std::optional<std::filesystem::path> executablePath() override;
  // The running image (/proc/self/exe) only when nothing is left at the program's own path.
  std::optional<std::filesystem::path> fileToStartAgain() override;
  std::vector<std::string> programArguments() override;
  // Under tempDir().
  Result<std::filesystem::path> makePrivateFolder(const std::string& prefix) override;
  // Starts the update step detached, in a session of its own; it learns that this program has ended when the
  // pipe whose writing end only this object holds reaches its end: when this object goes, or when the process
  // ends, however it ends. Its output goes to update.log beside the installer.
  Result<Unit> launchInstaller(const InstallerLaunch& launch) override;

 private:
  std::optional<std::filesystem::path> updateStep_;
  std::optional<std::filesystem::path> startedFrom_;
  std::mutex handOverMutex_;
  std::vector<int> handOverEnds_;  // writing ends of the pipes waiting update steps read
};

}  // namespace palumeno::platform::linuxos
