// The hand-over of a verified package to the real update step: it waits for the program that started it to end,
// copies the package where only the administrator can write, checks the copy against a real minisign signature,
// installs the copy, and starts the program again with its old arguments, even when nothing was installed. The
// "program" here is a child process of the test, and what it restarts a small script. The step's install form
// needs the administrator's rights, which it asks pkexec for when it has not got them: these tests run as root.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "minisign_tool.hpp"
#include "temp_folder.hpp"
#include "platform/linux/linux_system.hpp"

namespace palumeno::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::base64Of;
using testing::readFile;
using testing::runMinisign;

void writeFile(const fs::path& path, const std::string& text,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  testing::writeFile(path, text);
  fs::permissions(path, perms);
}

std::string fileText(const fs::path& path) { return fs::exists(path) ? readFile(path) : std::string(); }

class UpdateHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the step installs with the administrator's rights; run as root";
    fs::create_directory(root_ / "work");
    writeFile(root_ / "work/palumeno.deb", "the package");
    ASSERT_EQ(runMinisign({"-G", "-W", "-p", (root_ / "till.pub").string(), "-s", (root_ / "till.key").string()}), 0);
    ASSERT_EQ(runMinisign({"-S", "-s", (root_ / "till.key").string(), "-m", (root_ / "work/palumeno.deb").string(),
                           "-x", (root_ / "palumeno.sig").string()}),
              0);
    publicKey_ = base64Of(readFile(root_ / "till.pub"));
    signature_ = base64Of(readFile(root_ / "palumeno.sig"));
    // Stands in for the program: records the arguments it was started with, one per NUL.
    writeFile(root_ / "program",
              "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" + (root_ / "restarting").string() + "'\nmv '" +
                  (root_ / "restarting").string() + "' '" + (root_ / "restarted").string() + "'\n",
              fs::perms::owner_all);
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Installs only once the program has ended, keeping what it was given, the bytes it found there and who owns
  // the folder they are in and may write it.
  std::vector<std::string> recordingInstall() const {
    const std::string r = root_.string();
    return {"/bin/sh", "-c",
            "test -e '" + r + "/ended' && cp \"$1\" '" + r + "/installed' && printf %s \"$1\" > '" + r +
                "/installed-from' && stat -c '%U %a' \"$(dirname \"$1\")\" > '" + r + "/installed-folder'",
            "sh", "{package}"};
  }

  // Runs the hand-over in a child process that plays the program: it hands over, keeps running for a moment, does
  // what `meanwhile` says (as another process of the same user could), marks that it has ended, and ends.
  void handOverFromAProgramThatEnds(
      const std::vector<std::string>& installCommand, const std::function<void()>& meanwhile = [] {},
      const std::function<void()>& becomeTheCashier = [] {}) {
    pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      becomeTheCashier();
      LinuxSystem system(step_);
      auto launched = system.launchInstaller(
          {root_ / "work/palumeno.deb", publicKey_, signature_, installCommand, root_ / "program", arguments_});
      if (!launched) {
        std::fprintf(stderr, "the hand-over was refused: %s\n", launched.error().c_str());
        _exit(3);
      }
      std::this_thread::sleep_for(300ms);
      meanwhile();
      testing::writeFile(root_ / "ended", "ended");
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the hand-over failed in the program";
  }

  std::optional<std::vector<std::string>> restartedWith() {
    for (auto waited = 0ms; waited < 20s; waited += 50ms) {
      if (fs::exists(root_ / "restarted")) {
        std::vector<std::string> arguments;
        std::string all = readFile(root_ / "restarted");
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
          arguments.push_back(all.substr(start, end - start));
        return arguments;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  std::string log() const { return fileText(root_ / "work/update.log"); }

  testing::TempFolder temp_;
  fs::path root_ = temp_.path();
  fs::path step_ = PALUMENO_UPDATE_STEP;
  std::string publicKey_, signature_;
  const std::vector<std::string> arguments_{"--till", "7", "", "ü b", "$(touch x)"};
};

TEST_F(UpdateHandOver, InstallsACheckedCopyOfTheAdministratorsOwnThenStartsTheProgramWithItsArguments) {
  handOverFromAProgramThatEnds(recordingInstall());
  auto restarted = restartedWith();
  ASSERT_TRUE(restarted) << log();
  EXPECT_EQ(*restarted, arguments_);
  EXPECT_EQ(fileText(root_ / "installed"), "the package") << log();
  // Not the file the user's processes can reach, but a copy in a folder that only root can write.
  const fs::path copy = fileText(root_ / "installed-from");
  EXPECT_NE(copy, root_ / "work/palumeno.deb");
  EXPECT_EQ(copy.filename(), "palumeno.deb");
  EXPECT_EQ(fileText(root_ / "installed-folder"), "root 755\n");
  EXPECT_FALSE(fs::exists(copy.parent_path())) << "the copy is left behind";
  EXPECT_NE(log().find("and matches its signature\n"), std::string::npos) << log();
  EXPECT_NE(log().find("the install command ended with status 0\nthe update was installed\n"), std::string::npos)
      << log();
  struct stat logFile {};
  ASSERT_EQ(stat((root_ / "work/update.log").c_str(), &logFile), 0);
  EXPECT_EQ(logFile.st_mode & 0777, 0600u);
}

TEST_F(UpdateHandOver, AFailedInstallStillStartsTheProgramAgain) {
  handOverFromAProgramThatEnds({"/bin/false"});
  auto restarted = restartedWith();
  ASSERT_TRUE(restarted) << log();
  EXPECT_EQ(*restarted, arguments_);
  EXPECT_NE(log().find("the install command ended with status 1\nthe install did not complete; the program starts as "
                       "it was\n"),
            std::string::npos)
      << log();
}

// What another process of the cashier's user can do to the verified package while the program ends and the password
// prompt is open. None of it is installed, and the program starts again as it was.
TEST_F(UpdateHandOver, AnInstallerChangedAfterItsCheckIsRefused) {
  const fs::path installer = root_ / "work/palumeno.deb", elsewhere = root_ / "elsewhere.deb";
  const struct {
    const char* what;
    std::function<void()> change;
    const char* reason;
  } cases[] = {
      {"other bytes put in its place",
       [&] {
         writeFile(root_ / "work/swapped.deb", "another package");
         fs::rename(root_ / "work/swapped.deb", installer);
       },
       "The signature verification failed"},
      {"its bytes changed in place", [&] { writeFile(installer, "the packagf"); }, "The signature verification failed"},
      {"a link to the signed bytes",
       [&] {
         fs::copy_file(installer, elsewhere);
         fs::remove(installer);
         fs::create_symlink(elsewhere, installer);
       },
       "could not open"},
      {"a pipe that never ends",
       [&] {
         fs::remove(installer);
         ASSERT_EQ(mkfifo(installer.c_str(), 0600), 0);
       },
       "is not a regular file"},
      {"nothing", [&] { fs::remove(installer); }, "could not open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"restarted", "installed", "ended", "work/update.log", "elsewhere.deb"})
      fs::remove(root_ / name);
    fs::remove(installer);
    writeFile(installer, "the package");
    handOverFromAProgramThatEnds(recordingInstall(), c.change);
    auto restarted = restartedWith();
    ASSERT_TRUE(restarted) << log();
    EXPECT_EQ(*restarted, arguments_);
    EXPECT_FALSE(fs::exists(root_ / "installed")) << log();
    EXPECT_NE(log().find("the installer is not installed: "), std::string::npos) << log();
    EXPECT_NE(log().find(c.reason), std::string::npos) << log();
    EXPECT_NE(log().find("the installer was refused; nothing was installed; the program starts as it was\n"),
              std::string::npos)
        << log();
  }
}

TEST_F(UpdateHandOver, AnInstallCommandThatCannotStartIsLoggedWithItsReason) {
  handOverFromAProgramThatEnds({"palumeno-no-such-install-tool", "{package}"});
  ASSERT_TRUE(restartedWith()) << log();
  EXPECT_NE(log().find("could not run palumeno-no-such-install-tool: No such file or directory\n"), std::string::npos)
      << log();
  EXPECT_EQ(log().find("status 127"), std::string::npos) << log();
}

// A till that runs as the cashier asks pkexec for the administrator's rights; what pkexec answers is in the log.
// The pkexec here stands in for the real one, which needs a desktop's authentication agent.
TEST_F(UpdateHandOver, WithoutTheAdministratorsRightsItAsksPkexecAndLogsWhyNothingWasInstalled) {
  constexpr uid_t kNobody = 65534;
  const fs::path tools = root_ / "tools";
  fs::create_directory(tools);
  // The cashier may not reach the build's folder (a checkout in a folder only root can open): the step runs from a
  // copy of the administrator's own that anyone may run, as an installed one would.
  testing::TempFolder installed("palumeno-step");
  fs::permissions(installed.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  step_ = installed.path() / "palumeno-update-step";
  fs::copy_file(PALUMENO_UPDATE_STEP, step_);
  const struct {
    const char* what;
    const char* pkexec;  // the stand-in's script; none when pkexec is missing
    const char* line;
  } cases[] = {
      {"pkexec missing", nullptr,
       "could not run pkexec: No such file or directory; nothing was installed; the program starts as it was\n"},
      {"prompt dismissed", "exit 126",
       "the administrator's authorisation was not given (the password prompt was dismissed); nothing was installed; "
       "the program starts as it was\n"},
      {"not authorised", "echo 'Error executing command as another user: Not authorized' >&2; exit 127",
       "pkexec could not get the administrator's authorisation (not authorised, or no authentication agent runs); "
       "nothing was installed; the program starts as it was\n"},
      // Granted: the install form runs from what pkexec was given (here still as the cashier).
      {"granted", "exec \"$@\"", "the install command ended with status 0\nthe update was installed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"restarted", "installed", "ended", "work/update.log", "tools/pkexec"})
      fs::remove(root_ / name);
    if (c.pkexec) writeFile(tools / "pkexec", std::string("#!/bin/sh\n") + c.pkexec + "\n", fs::perms::owner_all);
    for (const auto& entry : fs::recursive_directory_iterator(root_))
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(root_.c_str(), kNobody, kNobody), 0);
    handOverFromAProgramThatEnds(
        recordingInstall(), [] {},
        [&] {
          setenv("PATH", (tools.string() + ":/usr/bin:/bin").c_str(), 1);
          if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(4);
        });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(restartedWith()) << log();
    EXPECT_NE(log().find(c.line), std::string::npos) << log();
    EXPECT_EQ(fs::exists(root_ / "installed"), c.pkexec && std::string(c.pkexec).starts_with("exec")) << log();
  }
}

TEST(UpdateHandOverStart, AStepThatCannotRunIsRefusedAtOnce) {
  testing::TempFolder root;
  LinuxSystem system(root.path() / "missing-step");
  auto launched = system.launchInstaller({root.path() / "palumeno.deb", "k", "s", {"dpkg", "-i"}, "program", {}});
  ASSERT_FALSE(launched);
  EXPECT_NE(launched.error().find("missing-step cannot be run"), std::string::npos) << launched.error();
}

TEST(PrivateFolder, IsNewNamedByThePrefixAndOnlyForThisUser) {
  LinuxSystem system;
  auto first = system.makePrivateFolder("Palumeno-1.0.1-updater-");
  auto second = system.makePrivateFolder("Palumeno-1.0.1-updater-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const auto& folder : {*first, *second}) {
    std::string name = folder.filename().string();
    ASSERT_EQ(name.size(), std::string("Palumeno-1.0.1-updater-").size() + 6) << name;
    EXPECT_EQ(name.rfind("Palumeno-1.0.1-updater-", 0), 0u) << name;
    for (char c : name.substr(name.size() - 6)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    fs::remove(folder);
  }
}

}  // namespace
}  // namespace palumeno::platform::linuxos
