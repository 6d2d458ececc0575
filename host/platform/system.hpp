#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "support/result.hpp"

namespace palumeno::platform {

// What the host asks of the operating system outside of windows.
class System {
 public:
  virtual ~System() = default;
  // Fills the buffer from the operating system's random source.
  virtual Result<Unit> randomBytes(std::span<std::uint8_t> out) = 0;
  // The current user's folder for local application data.
  virtual std::filesystem::path localDataDir() = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // Held while one running program owns a folder.
  class FolderLock {
   public:
    virtual ~FolderLock() = default;
  };
  // Takes the folder's lock; null while another holder has it.
  virtual std::unique_ptr<FolderLock> lockFolder(const std::filesystem::path& folder) = 0;
  // Opens an address with the user's default handler; does not wait for it.
  virtual Result<Unit> openWithDefaultHandler(const std::string& address) = 0;
  // The running program's own file, when the system can tell.
  virtual std::optional<std::filesystem::path> executablePath() = 0;
};

}  // namespace palumeno::platform
