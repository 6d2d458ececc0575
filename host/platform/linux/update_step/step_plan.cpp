/*
 * Turns the step's argument words into plans and a plan back into words, and picks the log's line
 * for a status. readInstall holds the grammar that both forms share: a count tells how many words
 * of the command follow, so no separator is needed. installStepArguments writes what
 * readInstallPlan later reads, so the order of words must change in both together.
 */
#include "platform/linux/update_step/step_plan.hpp"

#include <charconv>

namespace palumeno::updatestep {
namespace {

using Words = std::vector<std::string>;

// Takes only a whole word of decimal digits: "12" gives 12, while "", "-1", "12x" and a value too
// large for std::size_t give nothing.
std::optional<std::size_t> number(const std::string& text) {
  std::size_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// <installer> <public key> <signature> then, after `skip` more words, <n> and the n words of the command; the
// words after them are left in `rest`.
std::optional<InstallPlan> readInstall(const Words& arguments, std::size_t at, std::size_t skip, Words* rest) {
  // The index of the word <n>. With `at` 1 and `skip` 1 it is 5 and the command starts at word 6;
  // with both 0 it is 3.
  const std::size_t count = at + 3 + skip;
  if (arguments.size() <= count) return std::nullopt;
  auto words = number(arguments[count]);
  // Subtracting from the size, which is known to exceed `count`, cannot wrap as adding a huge
  // *words could. Nine arguments with `count` 5 leave room for at most 3 words.
  if (!words || *words == 0 || *words > arguments.size() - count - 1) return std::nullopt;
  InstallPlan plan{arguments[at], arguments[at + 1], arguments[at + 2], {}};
  if (plan.installer.empty() || plan.publicKey.empty() || plan.signature.empty()) return std::nullopt;
  auto command = arguments.begin() + static_cast<std::ptrdiff_t>(count + 1);
  auto end = command + static_cast<std::ptrdiff_t>(*words);
  plan.installCommand.assign(command, end);
  if (rest)
    rest->assign(end, arguments.end());
  else if (end != arguments.end())
    return std::nullopt;
  return plan;
}

}  // namespace

std::optional<StepPlan> readStepPlan(const Words& arguments) {
  if (arguments.empty()) return std::nullopt;
  auto fd = number(arguments[0]);
  // The bound keeps the later cast to int from changing the value.
  if (!fd || *fd > 1'000'000) return std::nullopt;
  StepPlan plan;
  auto install = readInstall(arguments, 1, 1, &plan.programArguments);
  if (!install) return std::nullopt;
  plan.endedFd = static_cast<int>(*fd);
  plan.install = std::move(*install);
  // This is the word that `skip` passed over; readInstall has already made sure that it exists.
  plan.program = arguments[4];
  if (plan.program.empty()) return std::nullopt;
  return plan;
}

std::optional<InstallPlan> readInstallPlan(const Words& arguments) { return readInstall(arguments, 0, 0, nullptr); }

Words installStepArguments(const InstallPlan& plan, const std::string& step, bool asRoot) {
  Words command;
  if (!asRoot) command.push_back("pkexec");
  command.insert(command.end(), {step, kInstallForm, plan.installer, plan.publicKey, plan.signature,
                                 std::to_string(plan.installCommand.size())});
  command.insert(command.end(), plan.installCommand.begin(), plan.installCommand.end());
  return command;
}

Words installCommandFor(const Words& command, const std::string& package) {
  Words words;
  bool placed = false;
  for (const auto& word : command) {
    // Remembers whether any word was replaced: {"dpkg", "-i"} with a.deb has none, so the path is
    // added and the command becomes dpkg -i a.deb.
    placed = placed || word == "{package}";
    words.push_back(word == "{package}" ? package : word);
  }
  if (!placed) words.push_back(package);
  return words;
}

std::string installOutcome(int status, bool throughPkexec) {
  // Looked at before the switch and only for pkexec; without it, 126 gets the default line with
  // the bare number.
  if (throughPkexec && status == 126)
    return "the administrator's authorisation was not given (the password prompt was dismissed); nothing was "
           "installed";
  if (throughPkexec && status == 127)
    return "pkexec could not get the administrator's authorisation (not authorised, or no authentication agent "
           "runs); nothing was installed";
  switch (status) {
    case kInstalled:
      return "the update was installed";
    case kRefused:
      return "the installer was refused; nothing was installed";
    case kInstallFailed:
      return "the install did not complete";
    default:
      return "the install ended with status " + std::to_string(status);
  }
}

}  // namespace palumeno::updatestep
