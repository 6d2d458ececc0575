// The shell hand-overs under a real Windows API: programs, link handlers and installers started for real,
// with a stand-in program that writes down what it was given.
#include "platform/windows/shell_launch.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/windows/wide_text.hpp"
#include "recorded_start.hpp"

namespace palumeno::platform::windowsos {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;
using testing::awaitRecord;
using testing::placeRecorder;
using testing::recordTo;
using testing::utf8Path;

// Sets an environment variable for the test's span, and puts back what was there.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    wchar_t old[32767];
    DWORD length = GetEnvironmentVariableW(name, old, 32767);
    if (length > 0 && length < 32767) old_ = std::wstring(old, length);
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::optional<std::wstring> old_;
};

class ShellLaunch : public ::testing::Test {
 protected:
  testing::TempFolder folder_;
  fs::path record_ = folder_.path() / "record";
  void SetUp() override { recordTo(record_); }
};

// Arguments as a restart passes them on: each must arrive as it was, by the runtime's and the system's split.
TEST_F(ShellLaunch, StartedProgramGetsEachArgumentExactly) {
  const Words kArguments = {"plain",
                            "",
                            "two words",
                            "tab\there",
                            R"(quote"inside)",
                            R"(")",
                            R"(back\slash)",
                            R"(trailing\)",
                            R"(C:\my dir\)",
                            R"(C:\my dir\\)",
                            R"(a\"b)",
                            R"(a\\"b c)",
                            "--name=caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
                            "line\nbreak",
                            "%PATH% ^& | > <",
                            "  "};
  fs::path program = folder_.path() / "dir with space" / "till program.exe";
  placeRecorder(program);
  ASSERT_TRUE(startDetached(utf8Path(program), kArguments));
  auto record = awaitRecord(record_);
  ASSERT_TRUE(record);
  Words expected{utf8Path(program)};
  expected.insert(expected.end(), kArguments.begin(), kArguments.end());
  EXPECT_EQ(record->runtimeArguments, expected) << record->commandLine;
  EXPECT_EQ(record->systemArguments, expected) << record->commandLine;
}

// A bare name is looked up in PATH's folders only: the current folder's program of that name is not started.
TEST_F(ShellLaunch, BareNameIsFoundOnThePathAndNotInTheCurrentFolder) {
  fs::path onPath = folder_.path() / "on path";
  fs::path current = folder_.path() / "current";
  placeRecorder(onPath / "till-helper.exe");
  placeRecorder(current / "stray-helper.exe");
  ScopedVariable path(L"PATH", onPath.native() + L";C:\\windows\\system32");
  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  SetCurrentDirectoryW(current.c_str());
  auto stray = startDetached("stray-helper", {"x"});
  auto found = startDetached("till-helper", {"from path"});
  SetCurrentDirectoryW(before);
  ASSERT_FALSE(stray);
  EXPECT_TRUE(stray.error().ends_with("(os error 2)")) << stray.error();
  ASSERT_TRUE(found) << found.error();
  auto record = awaitRecord(record_);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->runtimeArguments, (Words{"till-helper", "from path"}));
}

// Failures carry the system's text and its code; a batch file is refused, never handed to the interpreter.
TEST_F(ShellLaunch, FailuresReadAsSystemMessageAndCode) {
  std::ofstream(folder_.path() / "run.bat") << "@echo off\r\necho started> \"%~dp0started\"\r\n";
  std::ofstream(folder_.path() / "RUN2.CMD") << "@echo off\r\n";
  struct Case {
    std::string program;
    std::string code;
  };
  const Case kCases[] = {
      {utf8Path(folder_.path() / "run.bat"), "(os error 193)"},
      {utf8Path(folder_.path() / "RUN2.CMD"), "(os error 193)"},
      {utf8Path(folder_.path() / "missing.exe"), "(os error 2)"},
      {R"(C:\no\such\folder\till.exe)", "(os error 3)"},
      {"", "(os error 123)"},
  };
  for (const auto& [program, code] : kCases) {
    auto started = startDetached(program, {"a"});
    ASSERT_FALSE(started) << program;
    EXPECT_TRUE(started.error().ends_with(" " + code)) << program << ": " << started.error();
    EXPECT_GT(started.error().size(), code.size() + 1) << "no system message: " << started.error();
  }
  Sleep(500);
  EXPECT_FALSE(fs::exists(folder_.path() / "started"));
}

// A NUL would cut what the system reads short: an address or argument holding one is refused, and nothing runs.
TEST_F(ShellLaunch, NulInAnAddressOrArgumentIsRefused) {
  fs::path program = folder_.path() / "till.exe";
  placeRecorder(program);
  const std::string kNul("\0", 1);
  auto started = startDetached(utf8Path(program), {"first", "cut" + kNul + "here", "last"});
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().ends_with(" (os error 87)")) << started.error();
  auto opened = shellOpen("palumeno-till://pay" + kNul + "/other");
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().ends_with(" (os error 87)")) << opened.error();
  EXPECT_FALSE(awaitRecord(record_, std::chrono::seconds(2)));
}

// A link handler registered for a scheme, as a browser or mail program registers itself. In the classes root:
// Wine's shell reads no per-user classes.
class LinkHandler : public ShellLaunch {
 protected:
  static constexpr const wchar_t* kKey = L"palumeno-till";
  void SetUp() override {
    ShellLaunch::SetUp();
    fs::path handler = folder_.path() / "handler" / "link handler.exe";
    placeRecorder(handler);
    std::wstring command = L"\"" + handler.native() + L"\" \"%1\"";
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    RegSetValueExW(key, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t));
    RegCloseKey(key);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, (std::wstring(kKey) + L"\\shell\\open\\command").c_str(), nullptr,
                              REG_SZ, command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              0);
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CLASSES_ROOT, kKey); }
};

TEST_F(LinkHandler, FullAddressReachesTheDefaultHandlerUnchanged) {
  const std::string kAddress = "palumeno-till://pay/now?amount=12.50&note=caf%C3%A9&x=a%20b#receipt";
  auto opened = shellOpen(kAddress);
  ASSERT_TRUE(opened) << opened.error();
  auto record = awaitRecord(record_);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->runtimeArguments.size(), 2u) << record->commandLine;
  EXPECT_EQ(record->runtimeArguments[1], kAddress);
}

TEST_F(LinkHandler, AddressWithoutHandlerFailsWithTheSystemsText) {
  auto opened = shellOpen("palumeno-nobody-handles-this://x");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.error().find(" (os error "), std::string::npos) << opened.error();
  EXPECT_TRUE(opened.error().ends_with(")")) << opened.error();
  EXPECT_FALSE(opened.error().starts_with(" (os error")) << "no system message: " << opened.error();
}

struct InstallerCase {
  const char* name;
  std::wstring file;  // the installer's name in the working folder
  InstallMode mode;
  Words programArguments;
  Words installerArguments;
  std::wstring started;    // the program the shell starts, under the fake system root for msiexec
  std::string parameters;  // as the installer's command line ends, after the program; {installer} its path
};

// What NSIS and MSI installers are started with, for each mode, with and without the program's own arguments.
TEST_F(ShellLaunch, InstallerStartsWithItsKindsCommandLine) {
  fs::path root = folder_.path() / "Windows";
  placeRecorder(root / "System32" / "msiexec.exe");
  ScopedVariable systemRoot(L"SYSTEMROOT", root.native());
  const InstallerCase kCases[] = {
      {"nsis passive", L"Palumeno-1.2.3-installer.exe", InstallMode::Passive, {}, {}, L"", "/P /R /UPDATE /ARGS"},
      {"nsis quiet with arguments",
       L"Palumeno-1.2.3-installer.exe",
       InstallMode::Quiet,
       {"--till", R"(C:\my dir\)", R"(say "hi")"},
       {"/D=extra"},
       L"",
       R"(/S /R /UPDATE /ARGS --till "C:\my dir\\" "say \"hi\"" /D=extra)"},
      {"nsis basic", L"Palumeno-1.2.3-installer.exe", InstallMode::BasicUi, {"/x"}, {}, L"", R"(/UPDATE /ARGS "/x")"},
      {"msi passive",
       L"Palumeno-1.2.3-installer.msi",
       InstallMode::Passive,
       {},
       {},
       L"Windows\\System32\\msiexec.exe",
       R"(/i "{installer}" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
      {"msi quiet with arguments",
       L"Palumeno-1.2.3-installer.msi",
       InstallMode::Quiet,
       {"--till", "two words", "-k=a b"},
       {"ALLUSERS=2"},
       L"Windows\\System32\\msiexec.exe",
       R"(/i "{installer}" /quiet /promptrestart ALLUSERS=2 AUTOLAUNCHAPP=True LAUNCHAPPARGS="--till ""two words"" -k=""a b""")"},
  };
  int round = 0;
  for (const auto& row : kCases) {
    fs::path work = folder_.path() / ("work " + std::to_string(++round));
    fs::path installer = work / row.file;
    placeRecorder(installer);
    fs::path started = row.started.empty() ? installer : folder_.path() / row.started;
    fs::path record = folder_.path() / ("record " + std::to_string(round));
    recordTo(record);
    platform::System::InstallerLaunch launch{installer,
                                             "key",
                                             "signature",
                                             {},
                                             "C:\\till\\palumeno.exe",
                                             row.programArguments,
                                             row.mode,
                                             row.installerArguments};
    ASSERT_TRUE(handOverInstaller(launch)) << row.name;
    auto recorded = awaitRecord(record);
    ASSERT_TRUE(recorded) << row.name;
    std::string parameters = row.parameters;
    if (auto at = parameters.find("{installer}"); at != std::string::npos)
      parameters.replace(at, 11, utf8Path(installer));
    EXPECT_TRUE(recorded->commandLine.ends_with(" " + parameters))
        << row.name << "\n got: " << recorded->commandLine << "\nwant: ... " << parameters;
    ASSERT_FALSE(recorded->runtimeArguments.empty());
    EXPECT_TRUE(fs::equivalent(fs::path(toWide(recorded->runtimeArguments[0])), started))
        << row.name << ": " << recorded->runtimeArguments[0];
  }
}

TEST_F(ShellLaunch, InstallerOfNeitherKindIsRefused) {
  platform::System::InstallerLaunch launch{folder_.path() / "Palumeno-1.2.3-installer.deb", "k", "s", {}, "p", {}};
  auto handed = handOverInstaller(launch);
  ASSERT_FALSE(handed);
  EXPECT_NE(handed.error().find("neither an NSIS installer nor an MSI"), std::string::npos) << handed.error();
}

// An installer the shell cannot start is the command's error: the till stays open instead of ending for an
// update that never runs.
TEST_F(ShellLaunch, InstallerThatCannotStartIsAnError) {
  platform::System::InstallerLaunch launch{
      folder_.path() / "gone" / "Palumeno_1.2.3_x64-setup.exe", "k", "s", {}, "p", {}};
  auto handed = handOverInstaller(launch);
  ASSERT_FALSE(handed);
  EXPECT_NE(handed.error().find("(os error "), std::string::npos) << handed.error();
}

}  // namespace
}  // namespace palumeno::platform::windowsos
