#include "platform/linux/update_step/step_plan.hpp"

#include <algorithm>
#include <charconv>

namespace palumeno::updatestep {
namespace {

std::optional<std::size_t> number(const std::string& text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<StepPlan> readStepPlan(const std::vector<std::string>& arguments) {
  if (arguments.size() < 4) return std::nullopt;
  auto fd = number(arguments[0]);
  auto words = number(arguments[3]);
  if (!fd || *fd > 1'000'000 || !words || *words == 0 || *words > arguments.size() - 4) return std::nullopt;
  StepPlan plan;
  plan.endedFd = static_cast<int>(*fd);
  plan.installer = arguments[1];
  plan.program = arguments[2];
  if (plan.installer.empty() || plan.program.empty()) return std::nullopt;
  auto command = arguments.begin() + 4;
  plan.installCommand.assign(command, command + static_cast<std::ptrdiff_t>(*words));
  plan.programArguments.assign(command + static_cast<std::ptrdiff_t>(*words), arguments.end());
  return plan;
}

std::vector<std::string> installArguments(const StepPlan& plan, bool asRoot) {
  std::vector<std::string> command;
  if (!asRoot) command.push_back("pkexec");
  bool placed = false;
  for (const auto& word : plan.installCommand) {
    placed = placed || word == "{package}";
    command.push_back(word == "{package}" ? plan.installer : word);
  }
  if (!placed) command.push_back(plan.installer);
  return command;
}

}  // namespace palumeno::updatestep
