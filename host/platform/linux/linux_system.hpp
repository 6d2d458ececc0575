#pragma once
#include "platform/system.hpp"

namespace palumeno::platform::linuxos {

class LinuxSystem final : public System {
 public:
  Result<Unit> randomBytes(std::span<std::uint8_t> out) override;
  // $XDG_DATA_HOME, else ~/.local/share.
  std::filesystem::path localDataDir() override;
  std::optional<std::string> environment(const std::string& name) override;
  std::unique_ptr<FolderLock> lockFolder(const std::filesystem::path& folder) override;
  Result<Unit> openWithDefaultHandler(const std::string& address) override;
  std::optional<std::filesystem::path> executablePath() override;
};

}  // namespace palumeno::platform::linuxos
