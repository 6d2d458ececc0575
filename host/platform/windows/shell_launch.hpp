#pragma once
// Handing addresses, programs and installers to Windows. None goes through a command interpreter, and none is
// waited for.
#include <string>
#include <vector>

#include "platform/system.hpp"
#include "support/result.hpp"

namespace palumeno::platform::windowsos {

// Opens an address with the user's default handler for it (the shell's default action of its scheme). An error
// reads "<system message> (os error <code>)".
Result<Unit> shellOpen(const std::string& address);

// Starts a program with `arguments`, each reaching it as one argument exactly as given; detached, not waited
// for, inheriting no handle of this program. A name without a slash or backslash is looked up in the folders
// of PATH (".exe" added when it has no extension), never in the current folder. Batch files are refused: the
// system would run them through the command interpreter, which splits arguments by rules of its own. An error
// reads "<system message> (os error <code>)".
Result<Unit> startDetached(const std::string& program, const std::vector<std::string>& arguments);

// Starts a verified installer through the shell, with the command line of its kind (an ".exe" is taken as an
// NSIS installer, an ".msi" goes to msiexec): the install mode, the installer arguments of the settings, and
// the program's own arguments, with which the installer starts the program again once it has installed. The
// caller ends the program next, whether or not the shell could start it: an installer that did not start (a
// declined elevation, say) leaves the till as it was, to be started again by hand. An error only for an
// installer of neither kind.
Result<Unit> handOverInstaller(const platform::System::InstallerLaunch& launch);

}  // namespace palumeno::platform::windowsos
