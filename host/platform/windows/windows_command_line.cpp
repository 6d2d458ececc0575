#include "platform/windows/windows_command_line.hpp"

namespace palumeno::platform::windowsos {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string quoteWindowsArgument(std::string_view argument) {
  // Line breaks and vertical tabs split nothing, but some programs' own splitters treat them as blanks.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string windowsCommandLine(std::string_view program, std::span<const std::string> arguments) {
  std::string line = "\"";
  line.append(program).append("\"");
  for (const auto& argument : arguments) line.append(" ").append(quoteWindowsArgument(argument));
  return line;
}

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  // The program's name: no escapes, quotes only group.
  std::string name;
  if (at < line.size() && line[at] == '"') {
    std::size_t end = line.find('"', at + 1);
    name = line.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    at = end == std::string_view::npos ? line.size() : end + 1;
  } else {
    while (at < line.size() && !isBlank(line[at])) name += line[at++];
  }
  words.push_back(std::move(name));
  while (at < line.size() && isBlank(line[at])) ++at;

  std::string word;
  bool inWord = false;
  int quotes = 0;  // odd while inside quotes, as the system counts them
  std::size_t backslashes = 0;
  while (at < line.size()) {
    char c = line[at];
    if (isBlank(c) && quotes == 0) {
      word.append(backslashes, '\\');
      backslashes = 0;
      words.push_back(std::move(word));
      word.clear();
      inWord = false;
      while (at < line.size() && isBlank(line[at])) ++at;
      continue;
    }
    inWord = true;
    if (c == '\\') {
      ++backslashes;
      ++at;
      continue;
    }
    if (c != '"') {
      word.append(backslashes, '\\');
      backslashes = 0;
      word += c;
      ++at;
      continue;
    }
    word.append(backslashes / 2, '\\');
    if (backslashes % 2 == 1) {
      word += '"';
    } else {
      ++quotes;
    }
    backslashes = 0;
    ++at;
    while (at < line.size() && line[at] == '"') {
      if (++quotes == 3) {
        word += '"';
        quotes = 0;
      }
      ++at;
    }
    if (quotes == 2) quotes = 0;
  }
  word.append(backslashes, '\\');
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace palumeno::platform::windowsos
