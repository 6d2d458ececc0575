#include "platform/windows/installer_command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace palumeno {
namespace {

using Arguments = std::vector<std::string>;

struct EscapeCase {
  std::string argument;
  std::string nsis;
  std::string msi;
};

TEST(InstallerArgumentEscaping, NsisAndMsi) {
  const EscapeCase kCases[] = {
      {"", R"("")", R"("""")"},
      {"/x", R"("/x")", "/x"},
      {"-k=a b", R"("-k=a b")", R"(-k=""a b"")"},
      {"plain", "plain", "plain"},
      {"a b", R"("a b")", R"(""a b"")"},
      {"a\tb", "\"a\tb\"", "a\tb"},
      {R"(a"b)", R"(a\"b)", R"(""a""""b"")"},
      {R"(a\"b)", R"(a\\\"b)", R"(""a\""""b"")"},
      {R"(a\\"b)", R"(a\\\\\"b)", R"(""a\\""""b"")"},
      {R"(C:\dir\)", R"(C:\dir\)", R"(C:\dir\)"},
      {R"(C:\my dir\)", R"("C:\my dir\\")", R"(""C:\my dir\"")"},
      {R"(C:\my dir\\)", R"("C:\my dir\\\\")", R"(""C:\my dir\\"")"},
      {R"(a\b)", R"(a\b)", R"(a\b)"},
      {R"(/a\b)", R"("/a\b")", R"(/a\b)"},
      {R"(-k="v w")", R"("-k=\"v w\"")", R"(-k=""""""v w"""""")"},
      {R"(-k=a=b c)", R"("-k=a=b c")", R"(-k=""a=b c"")"},
      {R"(k=a b)", R"("k=a b")", R"(""k=a b"")"},
      {R"(-k a)", R"("-k a")", R"(""-k a"")"},
      {"caf\xC3\xA9 \xFF", "\"caf\xC3\xA9 \xFF\"", "\"\"caf\xC3\xA9 \xFF\"\""},
  };
  for (const auto& [argument, nsis, msi] : kCases) {
    EXPECT_EQ(escapeNsisArgument(argument), nsis) << argument;
    EXPECT_EQ(escapeMsiArgument(argument), msi) << argument;
  }
}

TEST(InstallModeFromWord, ExactWordsOnly) {
  const struct {
    std::string_view word;
    std::optional<InstallMode> mode;
  } kCases[] = {
      {"basicUi", InstallMode::BasicUi}, {"quiet", InstallMode::Quiet}, {"passive", InstallMode::Passive},
      {"basicui", std::nullopt},         {"Passive", std::nullopt},     {"", std::nullopt},
      {"passive ", std::nullopt},
  };
  for (const auto& [word, mode] : kCases) EXPECT_EQ(installModeFromWord(word), mode) << word;
}

struct CommandCase {
  std::string name;
  InstallMode mode;
  Arguments programArguments;
  Arguments installerArguments;
  std::string parameters;
};

constexpr std::string_view kNsisPath =
    R"(C:\Users\Ana Rossi\AppData\Local\Temp\Palumeno-1.2.0-updater-a1B2c3\Palumeno-1.2.0-installer.exe)";

TEST(NsisInstallerCommand, ModeUpdateArgsThenArguments) {
  const CommandCase kCases[] = {
      {"this build", InstallMode::Passive, {}, {}, "/P /R /UPDATE /ARGS"},
      {"basic UI", InstallMode::BasicUi, {}, {}, "/UPDATE /ARGS"},
      {"quiet", InstallMode::Quiet, {}, {}, "/S /R /UPDATE /ARGS"},
      {"program arguments escaped",
       InstallMode::Passive,
       {"", "/x", "--till=3"},
       {},
       R"(/P /R /UPDATE /ARGS "" "/x" --till=3)"},
      {"installer arguments as written",
       InstallMode::Passive,
       {"a"},
       {"/D=C:\\Program Files\\P", "/NCRC"},
       R"(/P /R /UPDATE /ARGS a /D=C:\Program Files\P /NCRC)"},
  };
  for (const auto& [name, mode, programArguments, installerArguments, parameters] : kCases) {
    const InstallerCommand command = nsisInstallerCommand(kNsisPath, mode, programArguments, installerArguments);
    EXPECT_EQ(command.file, kNsisPath) << name;
    EXPECT_EQ(command.parameters, parameters) << name;
  }
}

constexpr std::string_view kMsiPath =
    R"(C:\Users\Ana Rossi\AppData\Local\Temp\Palumeno-1.2.0-updater-a1B2c3\Palumeno-1.2.0-installer.msi)";
const std::string kQuotedMsiPath = "\"" + std::string(kMsiPath) + "\"";

TEST(MsiInstallerCommand, PathQuotedModeArgumentsThenRelaunch) {
  const CommandCase kCases[] = {
      {"this build",
       InstallMode::Passive,
       {},
       {},
       "/i " + kQuotedMsiPath + R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
      {"basic UI",
       InstallMode::BasicUi,
       {},
       {},
       "/i " + kQuotedMsiPath + R"( /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
      {"quiet",
       InstallMode::Quiet,
       {},
       {},
       "/i " + kQuotedMsiPath + R"( /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
      {"program arguments escaped and joined",
       InstallMode::Passive,
       {"", "/x", "-k=a b"},
       {},
       "/i " + kQuotedMsiPath + R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS=""""" /x -k=""a b""")"},
      {"installer argument with a space stays unquoted",
       InstallMode::Passive,
       {},
       {"INSTALLDIR=C:\\Program Files\\P", "/l*v"},
       "/i " + kQuotedMsiPath +
           R"( /passive /promptrestart INSTALLDIR=C:\Program Files\P /l*v AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
  };
  for (const auto& [name, mode, programArguments, installerArguments, parameters] : kCases) {
    const InstallerCommand command =
        msiInstallerCommand(kMsiPath, mode, programArguments, installerArguments, "C:\\Windows");
    EXPECT_EQ(command.parameters, parameters) << name;
  }
}

TEST(MsiInstallerCommand, MsiexecFromSystemRoot) {
  const struct {
    std::optional<std::string_view> systemRoot;
    std::string_view file;
  } kCases[] = {
      {"C:\\Windows", R"(C:\Windows\System32\msiexec.exe)"},
      {"D:\\WINNT", R"(D:\WINNT\System32\msiexec.exe)"},
      {std::nullopt, "msiexec.exe"},
      {"", "msiexec.exe"},
      {"C:\\Wind\xFFows", "msiexec.exe"},
      {"C:\\Wind\xED\xA0\x80ows", "msiexec.exe"},
  };
  for (const auto& [systemRoot, file] : kCases) {
    EXPECT_EQ(msiInstallerCommand(kMsiPath, InstallMode::Passive, {}, {}, systemRoot).file, file)
        << (systemRoot ? *systemRoot : "(unset)");
  }
}

}  // namespace
}  // namespace palumeno
