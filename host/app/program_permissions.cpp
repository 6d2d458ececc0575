#include "app/program_permissions.hpp"

#include <array>
#include <cstddef>

#include "app/command_groups.hpp"
#include "bridge/command_name.hpp"

namespace palumeno {
namespace {

// The program's one capability: its own pages in the windows `main` and `splash` may call every command that its
// group grants to them; nothing else may call anything. Resolved from the command groups into single commands,
// "plugin:<plugin>|<command>", whose names are laid out once in one text.
constexpr bool granted(const CommandDeclaration& command) { return command.grant == CommandGrant::AppPages; }

constexpr bridge::CommandName nameOf(const CommandGroup& group, const CommandDeclaration& command) {
  return {group.plugin, command.name};
}

constexpr std::size_t fullLength(const CommandGroup& group, const CommandDeclaration& command) {
  return nameOf(group, command).length();
}

template <typename Visit>
constexpr void forEachGranted(Visit visit) {
  for (const CommandGroup& group : kCommandGroups)
    for (const CommandDeclaration& command : group.commands)
      if (granted(command)) visit(group, command);
}

constexpr std::size_t kGrantedCount = [] {
  std::size_t count = 0;
  forEachGranted([&](const CommandGroup&, const CommandDeclaration&) { ++count; });
  return count;
}();

constexpr std::size_t kNamesLength = [] {
  std::size_t length = 0;
  forEachGranted(
      [&](const CommandGroup& group, const CommandDeclaration& command) { length += fullLength(group, command); });
  return length;
}();

constexpr auto kNames = [] {
  std::array<char, kNamesLength> text{};
  std::size_t at = 0;
  auto append = [&](std::string_view part) {
    for (char c : part) text[at++] = c;
  };
  forEachGranted(
      [&](const CommandGroup& group, const CommandDeclaration& command) { nameOf(group, command).write(append); });
  return text;
}();

constexpr std::string_view kAppWindows[] = {"main", "splash"};

constexpr PermissionEntry kAppPagesEntry{
    .context = ExecutionContext::localPages(),
    .windows = kAppWindows,
    .webviews = {},
    .scope = std::nullopt,
};

constexpr auto kAllowed = [] {
  std::array<CommandEntries, kGrantedCount> allowed{};
  std::size_t at = 0, index = 0;
  forEachGranted([&](const CommandGroup& group, const CommandDeclaration& command) {
    std::size_t length = fullLength(group, command);
    allowed[index++] = {std::string_view(kNames.data() + at, length), std::span(&kAppPagesEntry, 1)};
    at += length;
  });
  return allowed;
}();

// A command listed twice would be granted by whichever entry is found first: refused when the program is built.
constexpr bool kEachCommandOnce = [] {
  for (std::size_t i = 0; i < kAllowed.size(); ++i)
    for (std::size_t j = i + 1; j < kAllowed.size(); ++j)
      if (kAllowed[i].command == kAllowed[j].command) return false;
  return true;
}();
static_assert(kEachCommandOnce, "a command is declared twice");

constexpr PermissionTable kTable{
    .allowed = kAllowed,
    .denied = {},
    .commandScopes = {},
    .globalScopes = {},
    .appManifestExists = false,
};

}  // namespace

const PermissionTable& permissionTable() { return kTable; }

}  // namespace palumeno
