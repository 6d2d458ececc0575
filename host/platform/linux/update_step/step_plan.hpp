#pragma once
// What the update step is asked to do, read from its arguments. It has two forms:
//   palumeno-update-step <fd> <installer> <public key> <signature> <program> <n> <install command: n words>
//                        <program arguments...>
// runs as the user: <fd> is the reading end of a pipe that reaches its end when the program that started the step
// has ended; it then has the install done with the administrator's rights and starts the program again.
//   palumeno-update-step --install <installer> <public key> <signature> <n> <install command: n words>
// is that install, run with the administrator's rights: it copies the installer where only the administrator can
// write, checks the copy against the key and the signature (base64 of minisign files), and installs the copy.
#include <optional>
#include <string>
#include <vector>

namespace palumeno::updatestep {

inline constexpr char kInstallForm[] = "--install";

struct InstallPlan {
  std::string installer;
  std::string publicKey;
  std::string signature;
  std::vector<std::string> installCommand;
};

struct StepPlan {
  int endedFd = -1;
  InstallPlan install;
  std::string program;
  std::vector<std::string> programArguments;
};

// Nothing when the arguments are not of that shape.
std::optional<StepPlan> readStepPlan(const std::vector<std::string>& arguments);
// The arguments after kInstallForm.
std::optional<InstallPlan> readInstallPlan(const std::vector<std::string>& arguments);

// The step itself in its install form, behind pkexec unless the step already runs as root.
std::vector<std::string> installStepArguments(const InstallPlan& plan, const std::string& step, bool asRoot);

// The install command with the package's path for every "{package}" word (at the end when there is none).
std::vector<std::string> installCommandFor(const std::vector<std::string>& command, const std::string& package);

// The log's line for how the install form ended. Through pkexec, 126 and 127 are pkexec's own: the password
// prompt was dismissed, or no authorisation could be had. The install form never ends with either.
std::string installOutcome(int status, bool throughPkexec);

// The install form's statuses.
enum InstallStatus : int { kInstalled = 0, kUnusable = 2, kRefused = 3, kInstallFailed = 4 };

}  // namespace palumeno::updatestep
