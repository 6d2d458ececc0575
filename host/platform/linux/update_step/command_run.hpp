#pragma once
// Running a command of the update step and telling how it ended, including why it could not start at all.
#include <string>
#include <vector>

namespace palumeno::updatestep {

struct CommandEnd {
  int startError = 0;  // errno of a command that could not be started; then nothing else holds
  bool signalled = false;
  int code = 0;  // the status, or the signal that ended it
};

// Runs the command (looked up on PATH when its name holds no slash) and waits for it.
CommandEnd runCommand(std::vector<std::string> command);

// "could not run <name>: <reason>", "ended with status <n>" or "was ended by signal <n>".
std::string describe(const CommandEnd& end, const std::string& name);

}  // namespace palumeno::updatestep
