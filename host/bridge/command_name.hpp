#pragma once
// A plugin command's full name as pages send it, "plugin:<plugin>|<command>": made and read here only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::bridge {

struct CommandName {
  static constexpr std::string_view kPrefix = "plugin:";
  static constexpr std::string_view kSeparator = "|";

  std::string_view plugin;
  std::string_view command;

  // The plugin and command a full name names, as views into it; none unless it starts with the prefix. What
  // follows a second separator is no part of the command.
  static constexpr std::optional<CommandName> parse(std::string_view full) {
    if (!full.starts_with(kPrefix)) return std::nullopt;
    std::string_view rest = full.substr(kPrefix.size());
    const std::size_t bar = rest.find(kSeparator);
    if (bar == std::string_view::npos) return CommandName{rest, {}};
    std::string_view command = rest.substr(bar + kSeparator.size());
    return CommandName{rest.substr(0, bar), command.substr(0, command.find(kSeparator))};
  }
  static constexpr bool names(std::string_view full) { return full.starts_with(kPrefix); }

  constexpr std::size_t length() const { return kPrefix.size() + plugin.size() + kSeparator.size() + command.size(); }
  // Writes the full name through `append`, one part at a time; usable where no string can be made.
  template <typename Append>
  constexpr void write(Append append) const {
    append(kPrefix);
    append(plugin);
    append(kSeparator);
    append(command);
  }
  std::string full() const {
    std::string text;
    text.reserve(length());
    write([&text](std::string_view part) { text.append(part); });
    return text;
  }
};

}  // namespace palumeno::bridge
