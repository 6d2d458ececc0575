#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/install_mode.hpp"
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
  // The current user's home folder; the root when the system knows none.
  virtual std::filesystem::path homeDir() = 0;
  // The folder for temporary files.
  virtual std::filesystem::path tempDir() = 0;
  virtual std::optional<std::string> environment(const std::string& name) = 0;
  // Held while one running program owns a folder.
  class FolderLock {
   public:
    virtual ~FolderLock() = default;
  };
  // Takes the folder's lock, making the folder first if need be; null while another holder has it. An error
  // when the folder cannot be made or written to reads "<system message>".
  virtual Result<std::unique_ptr<FolderLock>> lockFolder(const std::filesystem::path& folder) = 0;
  // Where a later start on a locked folder finds the program that holds it; listens while it exists.
  class CallListener {
   public:
    virtual ~CallListener() = default;
  };
  // Listens in `folder`, which this program has locked, for later starts of the program on it; `called` runs on
  // a thread of the listener's own each time one asks this program to come to the front. Only the same user's
  // programs are heard.
  virtual Result<std::unique_ptr<CallListener>> listenForCalls(const std::filesystem::path& folder,
                                                               std::function<void()> called) = 0;
  // Asks the program listening in `folder` to come to the front; an error when none answers within seconds.
  virtual Result<Unit> callRunningProgram(const std::filesystem::path& folder) = 0;
  // Opens an address with the user's default handler; does not wait for it. An error reads
  // "<system message> (os error <code>)".
  virtual Result<Unit> openWithDefaultHandler(const std::string& address) = 0;
  // Starts a program (looked up on the search path when its name holds no slash) with `arguments`, each handed
  // over as one argument exactly as given, never through a shell; detached, not waited for. An error reads
  // "<system message> (os error <code>)".
  virtual Result<Unit> startProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // The program's own file, when the system can tell: the one it was started from, as it was named at start-up.
  // A package upgrade may have put a new program there since.
  virtual std::optional<std::filesystem::path> executablePath() = 0;
  // What starts the program again: its own file while there is one, else the image that runs now.
  virtual std::optional<std::filesystem::path> fileToStartAgain() { return executablePath(); }
  // The arguments the program was started with, without the program itself; bytes that are not UTF-8 become U+FFFD.
  virtual std::vector<std::string> programArguments() = 0;
  // A new folder in the system's temporary folder, named `prefix` and six random letters or digits, that only
  // this user can enter; nobody can have made or linked it first.
  virtual Result<std::filesystem::path> makePrivateFolder(const std::string& prefix) = 0;
  // Hands a verified installer to the system and does not wait: it is run once this program has ended, and the
  // program is then started again with `arguments`. The caller ends the program next. The installer's key and
  // signature go along, so that whatever installs it with more rights than this program checks it again.
  struct InstallerLaunch {
    std::filesystem::path installer;
    std::string publicKey;                    // base64 of the minisign public key file
    std::string signature;                    // base64 of the installer's minisign signature file
    std::vector<std::string> installCommand;  // the command that installs it; "{package}" stands for its path
    std::filesystem::path program;
    std::vector<std::string> arguments;
    // What a Windows installer is told: how much of itself it shows, and the settings' extra arguments, which
    // it gets as written.
    InstallMode installMode = InstallMode::Passive;
    std::vector<std::string> installerArguments{};
  };
  virtual Result<Unit> launchInstaller(const InstallerLaunch& launch) = 0;
};

}  // namespace palumeno::platform
