#pragma once
#include <filesystem>
#include <optional>

#include "platform/system.hpp"

namespace palumeno::platform::windowsos {

// The name of the pipe where the program that holds `folder` listens (\\.\pipe\palumeno-<hash>): a hash of the
// folder's full path, case-folded, and of the user's SID, so that each user's programs have names of their own.
std::wstring callPipeName(const std::filesystem::path& folder);

class WindowsSystem final : public System {
 public:
  WindowsSystem();
  // ProcessPrng (bcryptprimitives.dll), which cannot fail.
  Result<Unit> randomBytes(std::span<std::uint8_t> out) override;
  // FOLDERID_LocalAppData.
  std::filesystem::path localDataDir() override;
  // FOLDERID_Profile, else the root of the Windows folder's drive.
  std::filesystem::path homeDir() override;
  // GetTempPath2W where the system has it (its answer differs for SYSTEM only), else GetTempPathW.
  std::filesystem::path tempDir() override;
  std::optional<std::string> environment(const std::string& name) override;
  // palumeno.lock in the folder, held open without delete sharing and locked with LockFileEx.
  Result<std::unique_ptr<FolderLock>> lockFolder(const std::filesystem::path& folder) override;
  // A named pipe (callPipeName) whose only access entry is the current user's.
  Result<std::unique_ptr<CallListener>> listenForCalls(const std::filesystem::path& folder,
                                                       std::function<void()> called) override;
  Result<Unit> callRunningProgram(const std::filesystem::path& folder) override;
  // shell_launch.hpp.
  Result<Unit> openWithDefaultHandler(const std::string& address) override;
  Result<Unit> startProgram(const std::string& program, const std::vector<std::string>& arguments) override;
  Result<Unit> launchInstaller(const InstallerLaunch& launch) override;
  // GetModuleFileNameW at this object's making, of any length.
  std::optional<std::filesystem::path> executablePath() override;
  // CommandLineToArgvW without the program.
  std::vector<std::string> programArguments() override;
  // CreateDirectoryW under tempDir(), which fails on anything that is there already (a folder, a file, a link),
  // with an access list of the current user alone, not inherited from the parent.
  Result<std::filesystem::path> makePrivateFolder(const std::string& prefix) override;

 private:
  std::optional<std::filesystem::path> startedFrom_;
};

}  // namespace palumeno::platform::windowsos
