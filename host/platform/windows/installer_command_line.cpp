/*
 * Builds the file and the parameter text that run an NSIS or MSI installer for an update, without
 * starting anything. Both builders collect parameters in a list, in the order the installer is to
 * read them, and join them with single spaces. Nothing is escaped at the join, so each element
 * must already be in its final quoted form. Program arguments first pass through the escape
 * function of their installer kind, while the installer's own arguments go in untouched.
 */
#include "platform/windows/installer_command_line.hpp"

#include <array>
#include <vector>

#include "support/percent_encoding.hpp"

namespace palumeno {
namespace {

struct ModeArguments {
  InstallMode mode;
  std::string_view nsis;  // possibly none
  std::string_view msiexec;
};

// argumentsOf falls back to the last row, so Passive has to stay last. A cell may hold two
// switches, since the join adds only spaces.
constexpr std::array<ModeArguments, 3> kModes = {{
    {InstallMode::BasicUi, "", "/qb+"},
    {InstallMode::Quiet, "/S /R", "/quiet"},
    {InstallMode::Passive, "/P /R", "/passive"},
}};

const ModeArguments& argumentsOf(InstallMode mode) {
  for (const ModeArguments& row : kModes) {
    if (row.mode == mode) return row;
  }
  return kModes.back();
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (&part != &parts.front()) text += ' ';
    text += part;
  }
  return text;
}

std::vector<std::string> escapedAll(std::span<const std::string> arguments, std::string (*escape)(std::string_view)) {
  std::vector<std::string> escaped;
  escaped.reserve(arguments.size());
  for (const std::string& argument : arguments) escaped.push_back(escape(argument));
  return escaped;
}

// A variable that is missing, empty or not valid UTF-8 names no folder.
bool namesFolder(std::optional<std::string_view> value) {
  return value && !value->empty() && utf8Lossy(*value) == *value;
}

}  // namespace

// Backslashes are counted and held back until the next character shows whether they must be
// doubled. For example, a\"b, with one backslash, becomes a\\\"b, with three, and needs no
// surrounding quotes.
std::string escapeNsisArgument(std::string_view argument) {
  const bool quoted = argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
  std::string escaped;
  if (quoted) escaped += '"';
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    escaped.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    escaped += c;
    backslashes = 0;
  }
  escaped.append(quoted ? 2 * backslashes : backslashes, '\\');
  if (quoted) escaped += '"';
  return escaped;
}

std::string escapeMsiArgument(std::string_view argument) {
  constexpr std::string_view kQuoteTwice = "\"\"";
  if (argument.empty()) return std::string(kQuoteTwice) + std::string(kQuoteTwice);
  if (argument.find_first_of(" \"") == std::string_view::npos) return std::string(argument);
  std::string escaped;
  for (const char c : argument) {
    if (c == '"') {
      escaped.append(kQuoteTwice).append(kQuoteTwice);
    } else {
      escaped += c;
    }
  }
  // Only the first equals sign splits, and the name stays outside the quotes: -title=a b becomes
  // -title=""a b"".
  const std::size_t equals = escaped.find('=');
  if (escaped.starts_with('-') && equals != std::string::npos) {
    return escaped.substr(0, equals + 1) + std::string(kQuoteTwice) + escaped.substr(equals + 1) +
           std::string(kQuoteTwice);
  }
  return std::string(kQuoteTwice) + escaped + std::string(kQuoteTwice);
}

InstallerCommand nsisInstallerCommand(std::string_view installerPath, InstallMode mode,
                                      std::span<const std::string> programArguments,
                                      std::span<const std::string> installerArguments) {
  std::vector<std::string> parameters;
  // BasicUi has no NSIS switch; adding its empty text would leave a stray space at the front.
  if (const std::string_view modeArguments = argumentsOf(mode).nsis; !modeArguments.empty()) {
    parameters.emplace_back(modeArguments);
  }
  parameters.emplace_back("/UPDATE");
  parameters.emplace_back("/ARGS");
  for (std::string& argument : escapedAll(programArguments, escapeNsisArgument))
    parameters.push_back(std::move(argument));
  parameters.insert(parameters.end(), installerArguments.begin(), installerArguments.end());
  return {std::string(installerPath), joined(parameters)};
}

InstallerCommand msiInstallerCommand(std::string_view installerPath, InstallMode mode,
                                     std::span<const std::string> programArguments,
                                     std::span<const std::string> installerArguments,
                                     std::optional<std::string_view> systemRoot) {
  std::vector<std::string> parameters = {
      "/i",
      std::string("\"").append(installerPath).append("\""),
      std::string(argumentsOf(mode).msiexec),
      "/promptrestart",
  };
  parameters.insert(parameters.end(), installerArguments.begin(), installerArguments.end());
  parameters.emplace_back("AUTOLAUNCHAPP=True");
  // One pair of quotes encloses the whole list, inside which escapeMsiArgument writes doubled
  // quotes: the arguments x and a b give LAUNCHAPPARGS="x ""a b""". With no arguments the value is
  // empty.
  parameters.push_back("LAUNCHAPPARGS=\"" + joined(escapedAll(programArguments, escapeMsiArgument)) + "\"");
  std::string file = namesFolder(systemRoot) ? std::string(*systemRoot) + "\\System32\\msiexec.exe" : "msiexec.exe";
  return {std::move(file), joined(parameters)};
}

}  // namespace palumeno
