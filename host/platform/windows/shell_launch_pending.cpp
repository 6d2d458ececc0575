// Branch windows-build only, deleted when the windows-services branch brings the real shell_launch functions:
// until then each answers that it is not available.
#include "platform/windows/shell_launch.hpp"

namespace palumeno::platform::windowsos {

Result<Unit> shellOpen(const std::string&) { return Error{"not available", ErrorKind::Platform}; }

Result<Unit> startDetached(const std::string&, const std::vector<std::string>&) {
  return Error{"not available", ErrorKind::Platform};
}

Result<Unit> handOverInstaller(const System::InstallerLaunch&) { return Error{"not available", ErrorKind::Platform}; }

}  // namespace palumeno::platform::windowsos
