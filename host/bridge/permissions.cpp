#include "bridge/permissions.hpp"

#include <algorithm>

#include "bridge/channels.hpp"
#include "bridge/command_name.hpp"
#include "support/glob.hpp"

namespace palumeno::bridge {
namespace {

std::span<const PermissionEntry> entriesOf(std::span<const CommandEntries> table, std::string_view command) {
  const auto found = std::ranges::find(table, command, &CommandEntries::command);
  return found == table.end() ? std::span<const PermissionEntry>{} : found->entries;
}

bool anyMatches(std::span<const std::string_view> patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [label](std::string_view pattern) { return globMatch(pattern, label); });
}

}  // namespace

std::optional<std::vector<PermissionEntry>> resolve(const PermissionTable& table, std::string_view command,
                                                    std::string_view windowLabel, std::string_view webviewLabel,
                                                    const CallOrigin& origin) {
  if (!entriesOf(table.denied, command).empty()) return std::nullopt;
  // Serialised at most once, and only when a remote caller meets a remote entry.
  std::optional<std::string> href;
  const auto admitsOrigin = [&](const ExecutionContext& context) {
    if (context.local || origin.local) return context.local == origin.local;
    if (!href) href = origin.url.href();
    return globMatch(context.urlPattern, *href);
  };
  std::vector<PermissionEntry> matching;
  for (const PermissionEntry& entry : entriesOf(table.allowed, command)) {
    if (!admitsOrigin(entry.context)) continue;
    if (anyMatches(entry.webviews, webviewLabel) || anyMatches(entry.windows, windowLabel)) matching.push_back(entry);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

bool mustCheck(std::string_view command, bool remote, bool appManifestExists) {
  if (command == kChannelFetchCommand) return false;
  const bool pluginCommand = CommandName::names(command);
  return remote || pluginCommand || appManifestExists;
}

std::string refusalText(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

}  // namespace palumeno::bridge
