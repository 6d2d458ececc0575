// The hand-over of a verified package to the real update step: it waits for the program that started it to
// end, runs the install command, and starts the program again with its old arguments, even when the install
// failed. The "program" here is a child process of the test, and what it restarts a small script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/linux/linux_system.hpp"

namespace palumeno::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text,
               fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  std::ofstream(path, std::ios::binary) << text;
  fs::permissions(path, perms);
}

class UpdateHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "palumeno-handover-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "work");
    writeFile(root_ / "work/palumeno.deb", "the package");
    // Stands in for the program: records the arguments it was started with, one per NUL.
    writeFile(root_ / "program",
              "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" + (root_ / "restarting").string() + "'\nmv '" +
                  (root_ / "restarting").string() + "' '" + (root_ / "restarted").string() + "'\n",
              fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the hand-over in a child process that plays the program: it hands over, keeps running for a moment,
  // marks that it has ended, and ends.
  void handOverFromAProgramThatEnds(const std::vector<std::string>& installCommand) {
    pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
      LinuxSystem system(fs::path(PALUMENO_UPDATE_STEP));
      auto launched =
          system.launchInstaller({root_ / "work/palumeno.deb", installCommand, root_ / "program", arguments_});
      if (!launched) _exit(3);
      std::this_thread::sleep_for(300ms);
      std::ofstream(root_ / "ended") << "ended";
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
        std::string all = fileText(root_ / "restarted");
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
          arguments.push_back(all.substr(start, end - start));
        return arguments;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  fs::path root_;
  const std::vector<std::string> arguments_{"--till", "7", "", "ü b", "$(touch x)"};
};

TEST_F(UpdateHandOver, InstallsOnceTheProgramHasEndedThenStartsItWithItsArguments) {
  // The install succeeds only if the program has already ended when it runs.
  handOverFromAProgramThatEnds(
      {"/bin/sh", "-c",
       "test -e '" + (root_ / "ended").string() + "' && cp \"$1\" '" + (root_ / "installed").string() + "'", "sh",
       "{package}"});
  auto restarted = restartedWith();
  ASSERT_TRUE(restarted) << fileText(root_ / "work/update.log");
  EXPECT_EQ(*restarted, arguments_);
  EXPECT_EQ(fileText(root_ / "installed"), "the package");
  std::string log = fileText(root_ / "work/update.log");
  EXPECT_NE(log.find("the install command ended with status 0\n"), std::string::npos) << log;
  struct stat logFile {};
  ASSERT_EQ(stat((root_ / "work/update.log").c_str(), &logFile), 0);
  EXPECT_EQ(logFile.st_mode & 0777, 0600u);
}

TEST_F(UpdateHandOver, AFailedInstallStillStartsTheProgramAgain) {
  handOverFromAProgramThatEnds({"/bin/false"});
  auto restarted = restartedWith();
  ASSERT_TRUE(restarted) << fileText(root_ / "work/update.log");
  EXPECT_EQ(*restarted, arguments_);
  std::string log = fileText(root_ / "work/update.log");
  EXPECT_NE(log.find("the install command ended with status 1; the program starts as it was"), std::string::npos)
      << log;
}

TEST_F(UpdateHandOver, AStepThatCannotRunIsRefusedAtOnce) {
  LinuxSystem system(root_ / "missing-step");
  auto launched = system.launchInstaller({root_ / "work/palumeno.deb", {"dpkg", "-i"}, root_ / "program", {}});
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
