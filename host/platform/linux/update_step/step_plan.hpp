#pragma once
// What the update step is asked to do, read from its arguments:
//   palumeno-update-step <fd> <installer> <program> <n> <install command: n words> <program arguments...>
// <fd> is the reading end of a pipe that reaches its end when the program that started the step has ended.
#include <optional>
#include <string>
#include <vector>

namespace palumeno::updatestep {

struct StepPlan {
  int endedFd = -1;
  std::string installer;
  std::string program;
  std::vector<std::string> installCommand;
  std::vector<std::string> programArguments;
};

// Nothing when the arguments are not of that shape.
std::optional<StepPlan> readStepPlan(const std::vector<std::string>& arguments);

// The install command with the installer's path for every "{package}" word (at the end when there is none),
// behind pkexec unless the step already runs as root.
std::vector<std::string> installArguments(const StepPlan& plan, bool asRoot);

}  // namespace palumeno::updatestep
