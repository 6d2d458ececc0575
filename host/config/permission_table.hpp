#pragma once
// The resolved permission table: which commands a page may call, from which windows and web views, and
// from which origins. Fixed when the program is built and read-only for the whole run.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace palumeno {

// Where a caller must come from for an entry to apply: the program's own pages, or remote pages whose URL
// matches a pattern. The pattern is a glob (support/glob.hpp) over the URL's whole serialisation (href),
// which is enough for the prefixes and host names a grant would name.
struct ExecutionContext {
  bool local = true;
  std::string_view urlPattern;  // remote entries only

  static constexpr ExecutionContext localPages() { return {}; }
  static constexpr ExecutionContext remote(std::string_view urlPattern) { return {false, urlPattern}; }
};

// One grant (or denial) of one command.
struct PermissionEntry {
  ExecutionContext context;
  std::span<const std::string_view> windows;   // glob patterns over window labels
  std::span<const std::string_view> webviews;  // glob patterns over web view labels
  std::optional<std::uint64_t> scope;          // key into PermissionTable::commandScopes
};

// A command's entries, keyed by the full command name ("plugin:shell|open", or an application command).
struct CommandEntries {
  std::string_view command;
  std::span<const PermissionEntry> entries;
};

// Values only the owning plugin interprets, as JSON texts (arrays of that plugin's scope objects).
struct ScopeValues {
  std::string_view allowJson;
  std::string_view denyJson;
};

struct CommandScope {
  std::uint64_t key;
  ScopeValues values;
};

struct GlobalScope {
  std::string_view plugin;
  ScopeValues values;
};

struct PermissionTable {
  std::span<const CommandEntries> allowed;
  std::span<const CommandEntries> denied;
  std::span<const CommandScope> commandScopes;
  std::span<const GlobalScope> globalScopes;
  // Whether the program grants commands of its own; without one, local application commands go unchecked.
  bool appManifestExists = false;
};

}  // namespace palumeno
