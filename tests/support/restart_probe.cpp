// Plays the program in the restart tests: it learns its own file at start-up, as the program does, waits for a line
// on stdin (meanwhile the test may replace or remove that file), then starts itself again as the program's restart
// does. Started again, it writes which file it runs into the file its argument names.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/linux/linux_system.hpp"

int main(int argc, char** argv) {
  palumeno::platform::linuxos::LinuxSystem system;
  if (argc == 3 && std::string(argv[1]) == "started-again") {
    std::error_code error;
    std::ofstream(argv[2]) << std::filesystem::read_symlink("/proc/self/exe", error).string();
    return 0;
  }
  if (argc != 2) return 2;
  std::string line;
  std::getline(std::cin, line);
  auto file = system.fileToStartAgain();
  if (!file) return 3;
  auto started = system.startProgram(file->string(), {"started-again", argv[1]});
  std::cout << (started ? "started" : started.error()) << std::endl;
  return started ? 0 : 1;
}
