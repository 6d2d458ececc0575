#include "page_wrappers.hpp"

#include <algorithm>
#include <cctype>
#include <regex>

#include "bridge/command_name.hpp"

namespace palumeno {
namespace {

// The text of the bracketed array that starts at `open`, brackets included; to the end when it never closes.
std::string_view bracketed(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t at = open; at < text.size(); ++at) {
    if (text[at] == '[') ++depth;
    if (text[at] == ']' && --depth == 0) return text.substr(open, at - open + 1);
  }
  return text.substr(open);
}

// A table given by name (`commands('window', WINDOW_ROWS, ...)`) is the array that name is declared with.
std::string_view tableText(std::string_view script, std::size_t argumentAt) {
  if (script[argumentAt] == '[') return bracketed(script, argumentAt);
  std::size_t end = argumentAt;
  while (end < script.size() && (std::isalnum(static_cast<unsigned char>(script[end])) || script[end] == '_')) ++end;
  std::string declaration = "const " + std::string(script.substr(argumentAt, end - argumentAt)) + " = [";
  auto declared = script.find(declaration);
  if (declared == std::string_view::npos) return {};
  return bracketed(script, declared + declaration.size() - 1);
}

template <typename Each>
void forEachMatch(std::string_view text, const std::regex& pattern, Each each) {
  for (std::cregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) each(*it);
}

}  // namespace

PageWrappers readPageWrappers(std::string_view script) {
  static const std::regex table(R"(commands\('(\w+)',\s*)");
  static const std::regex row(R"(\[\s*'\w+',\s*'(\w+)',\s*\[)");
  static const std::regex literal(R"('plugin:(\w+)\|(\w+)')");
  static const std::regex extension(R"(extend\('(\w+)')");
  static const std::regex key(R"((\w+)\s*(?::\s*\w+\s*)?(?:,|\}))");
  PageWrappers wrappers;
  forEachMatch(script, table, [&](const std::cmatch& match) {
    std::string plugin = match[1];
    auto rows = tableText(script, static_cast<std::size_t>(match.position(0) + match.length(0)));
    forEachMatch(rows, row, [&](const std::cmatch& r) { wrappers.commands.emplace(plugin, r[1]); });
  });
  forEachMatch(script, literal, [&](const std::cmatch& match) { wrappers.commands.emplace(match[1], match[2]); });
  forEachMatch(script, extension, [&](const std::cmatch& match) { wrappers.namespaces.emplace(match[1]); });
  constexpr std::string_view kNamespaces = "const namespaces = {";
  if (auto at = script.find(kNamespaces); at != std::string_view::npos) {
    auto close = script.find('}', at);
    auto object = script.substr(at + kNamespaces.size(),
                                close == std::string_view::npos ? 0 : close - at - kNamespaces.size() + 1);
    forEachMatch(object, key, [&](const std::cmatch& match) { wrappers.namespaces.emplace(match[1]); });
  }
  return wrappers;
}

std::vector<std::string> pageWrapperFaults(const PageWrappers& wrappers, std::span<const CommandGroup> groups) {
  std::vector<std::string> faults;
  auto groupOf = [&](std::string_view plugin) { return std::ranges::find(groups, plugin, &CommandGroup::plugin); };
  for (const auto& [plugin, command] : wrappers.commands) {
    std::string name = bridge::CommandName{plugin, command}.full();
    auto group = groupOf(plugin);
    if (group == groups.end() ||
        std::ranges::find(group->commands, command, &CommandDeclaration::name) == group->commands.end())
      faults.push_back("the page API sends " + name + ", which no command group declares");
    else if (group->pageNamespace.empty())
      faults.push_back("the page API sends " + name + ", but its group has no page namespace");
  }
  for (const CommandGroup& group : groups) {
    if (group.pageNamespace.empty()) continue;
    if (!wrappers.namespaces.contains(std::string(group.pageNamespace)))
      faults.push_back("the page API has no namespace " + std::string(group.pageNamespace) + " for the plugin " +
                       std::string(group.plugin));
    for (const CommandDeclaration& command : group.commands)
      if (!wrappers.commands.contains({std::string(group.plugin), std::string(command.name)}))
        faults.push_back("no page wrapper sends " + bridge::CommandName{group.plugin, command.name}.full());
  }
  return faults;
}

}  // namespace palumeno
