/*
 * Pairs each built-in group's declaration with its handlers and registers them on the bridge one
 * by one. Groups without an implementation get handlers generated from their declaration, which
 * gives addGroup the one handler per command it demands.
 */
#include "bridge/core/core_commands.hpp"

#include "bridge/core/core_groups.hpp"

namespace palumeno::bridge {

CommandSet unsupportedCommands(const CommandGroup& group) {
  CommandSet commands;
  for (const CommandDeclaration& command : group.commands)
    commands.insert_or_assign(std::string(command.name), [](const Call& call) {
      call.fail("Command " + call.request().cmd + " is not supported on this platform");
    });
  return commands;
}

Result<Unit> addCoreCommands(Bridge& bridge, const CoreContext& context) {
  std::pair<const CommandGroup&, CommandSet> groups[] = {
      {kAppGroup, appCommands(context)},
      {kEventGroup, eventCommands()},
      {kPathGroup, pathCommands(context)},
      {kResourcesGroup, resourcesCommands()},
      {kWindowGroup, windowCommands(context)},
      {kWebviewGroup, webviewCommands(context)},
      {kImageGroup, unsupportedCommands(kImageGroup)},
      {kMenuGroup, unsupportedCommands(kMenuGroup)},
      {kTrayGroup, unsupportedCommands(kTrayGroup)},
  };
  // Groups registered before a failure stay registered; the handlers are moved out, so the array
  // serves for one pass only.
  for (auto& [group, handlers] : groups) {
    auto added = bridge.addGroup(group, std::move(handlers));
    if (!added) return added;
  }
  return Unit{};
}

}  // namespace palumeno::bridge
