#pragma once
// The page API's wrappers as its script names them, and where they and the declared command groups differ.
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/command_group.hpp"

namespace palumeno {

struct PageWrappers {
  // (plugin, command) for every command a wrapper sends: the rows of `commands('<plugin>', [...])` tables and
  // every 'plugin:<plugin>|<command>' literal.
  std::set<std::pair<std::string, std::string>> commands;
  // The namespaces of the API object: the keys of `const namespaces = {...}` and every `extend('<name>', ...)`.
  std::set<std::string> namespaces;
};

PageWrappers readPageWrappers(std::string_view script);

// One line per difference: a wrapper that sends a command no group declares, a declared command of a group with
// a page namespace that no wrapper sends, a page namespace the API lacks, and a command that a group without one
// is wrapped for. None when they agree.
std::vector<std::string> pageWrapperFaults(const PageWrappers& wrappers, std::span<const CommandGroup> groups);

}  // namespace palumeno
