#pragma once
// Whether a page may call a command: the permission check of the dispatcher.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/origin.hpp"
#include "config/permission_table.hpp"

namespace palumeno::bridge {

// The entries that let this caller run `command` (never empty), or nullopt when it is refused: a command
// with any denied entry is refused outright; otherwise an allowed entry applies when its context admits the
// origin and one of its web view patterns matches `webviewLabel` or one of its window patterns matches
// `windowLabel`. The entries are copied out, so a command may keep them while it runs.
std::optional<std::vector<PermissionEntry>> resolve(const PermissionTable& table, std::string_view command,
                                                    std::string_view windowLabel, std::string_view webviewLabel,
                                                    const CallOrigin& origin);

// Whether the dispatcher asks the table at all: always for plugin commands and remote calls, never for the
// channel-fetch command, and for a local application command only when the program grants commands of its own.
bool mustCheck(std::string_view command, bool remote, bool appManifestExists);

// What a refused call fails with, whatever the reason.
std::string refusalText(std::string_view command);

}  // namespace palumeno::bridge
