#include "platform/linux/engine_preconditions.hpp"

#include <X11/Xlib.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace palumeno::platform::linuxos {

std::filesystem::path engineTempDir() {
  const char* set = std::getenv("TMPDIR");
  return set && *set ? std::filesystem::path(set) : std::filesystem::path("/tmp");
}

Result<Unit> machineCanRunEngine(bool headless, const std::filesystem::path& tempDir) {
  if (!headless) {
    // The engine draws through X only.
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return Error{"there is no display to show the window on (DISPLAY is not set)"};
    Display* connection = XOpenDisplay(display);
    if (!connection) return Error{"the display " + std::string(display) + " cannot be reached"};
    XCloseDisplay(connection);
  }
  std::string probe = (tempDir / "palumeno-XXXXXX").string();
  int fd = mkstemp(probe.data());
  if (fd < 0) return Error{"the temporary folder " + tempDir.string() + " cannot be written: " + std::strerror(errno)};
  close(fd);
  unlink(probe.c_str());
  return Unit{};
}

}  // namespace palumeno::platform::linuxos
