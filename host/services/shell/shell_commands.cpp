#include "services/shell/shell_commands.hpp"

#include <memory>
#include <optional>
#include <string>

#include "services/shell/open_scope.hpp"
#include "services/shell/program_names.hpp"

namespace palumeno::shell {
namespace {

// `with`: absent or null is none; otherwise a name from the program list, refused with the name as given.
Result<std::optional<std::string>> programArgument(const bridge::Call& call) {
  const bridge::Json& args = call.args();
  auto it = args.is_object() ? args.find("with") : args.end();
  if (!args.is_object() || it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return call.argumentError("with", "expected a string or null");
  const auto& given = it->get_ref<const std::string&>();
  auto program = programFor(given);
  if (!program) return call.argumentError("with", "unknown program " + given);
  return std::optional(std::move(*program));
}

}  // namespace

bridge::CommandSet shellCommands(platform::System& system) {
  auto scope = std::make_shared<const OpenScope>();
  bridge::CommandSet commands;
  // Starting a handler may take its time: runs on a worker, never on the window's thread.
  commands.insert_or_assign("open", [scope, &system](const bridge::Call& call) {
    auto path = call.arg<std::string>("path");
    if (!path) return call.fail(path.error());
    auto program = programArgument(call);
    if (!program) return call.fail(program.error());
    if (!scope->admits(*path))
      return call.fail("Scoped command argument at position 0 was found, but failed regex validation " +
                       std::string(kOpenScopePattern));
    auto opened = *program ? system.startProgram(**program, {*path}) : system.openWithDefaultHandler(*path);
    if (!opened) return call.fail("Scoped shell IO error: " + opened.error());
    call.ok(nullptr);
  });
  return commands;
}

}  // namespace palumeno::shell
