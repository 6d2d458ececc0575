/*
 * Builds the exit and restart commands, each holding its own copy of the matching callback from
 * the given ProgramEnd and replying only after calling it.
 */
#include "services/process/process_commands.hpp"

namespace palumeno::process {

bridge::CommandSet processCommands(ProgramEnd end) {
  bridge::CommandSet commands;
  commands.insert_or_assign("exit", [exitProgram = end.exit](const bridge::Call& call) {
    auto code = call.arg<std::int32_t>("code");
    if (!code) return call.fail(code.error());
    // Calling an empty std::function throws, so a missing callback is answered as a failure first.
    if (!exitProgram) return call.fail("ending the program is not available here");
    exitProgram(*code);
    call.ok(nullptr);
  });
  commands.insert_or_assign("restart", [restartProgram = end.restart](const bridge::Call& call) {
    if (!restartProgram) return call.fail("restarting the program is not available here");
    restartProgram();
    call.ok(nullptr);
  });
  return commands;
}

}  // namespace palumeno::process
