#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <pwd.h>
#include <unistd.h>

#include "platform/linux/linux_system.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LinuxSystem, LocalDataFolderFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/home/till", "/data/xdg"},
      {nullptr, "/home/till", "/home/till/.local/share"},
      {"", "/home/till", "/home/till/.local/share"},
      {"relative/path", "/home/till", "/home/till/.local/share"},
  };
  LinuxSystem system;
  for (const auto& c : cases) {
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(system.localDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(LinuxSystem, HomeAndTempFoldersFallBackWhenTheEnvironmentSaysNothingUsable) {
  LinuxSystem system;
  {
    ScopedEnv home("HOME", "/home/till"), temp("TMPDIR", "/var/tmp/till");
    EXPECT_EQ(system.homeDir(), "/home/till");
    EXPECT_EQ(system.tempDir(), "/var/tmp/till");
  }
  // Without HOME the user's own entry answers (root's, here, or whoever runs the tests), never an empty path.
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnv home("HOME", value);
    EXPECT_EQ(system.homeDir(), user->pw_dir);
  }
  // A relative or empty TMPDIR is no folder to write into.
  for (const char* value : {static_cast<const char*>(nullptr), "", "tmp/relative"}) {
    ScopedEnv temp("TMPDIR", value);
    EXPECT_EQ(system.tempDir(), "/tmp") << (value ? value : "(unset)");
  }
}

TEST(LinuxSystem, OneHolderOfAFolderAtATime) {
  LinuxSystem system;
  testing::TempFolder root;
  auto folder = root.path() / "profile";
  {
    auto first = system.lockFolder(folder);
    ASSERT_TRUE(first) << first.error();
    ASSERT_NE(*first, nullptr);
    auto second = system.lockFolder(folder);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(*second, nullptr) << "a second holder got the folder";
  }
  auto again = system.lockFolder(folder);
  ASSERT_TRUE(again) << again.error();
  EXPECT_NE(*again, nullptr) << "the lock outlived its holder";
}

TEST(LinuxSystem, AFolderThatCannotBeUsedIsAnErrorWithTheSystemsReasonNotAHeldLock) {
  LinuxSystem system;
  testing::TempFolder root;
  std::ofstream(root.path() / "a-file") << "in the way";
  struct Case {
    std::filesystem::path folder;
    std::string reason;
  };
  std::vector<Case> cases = {{root.path() / "a-file" / "profile", "Not a directory"}};
  // The superuser writes into read-only folders all the same.
  if (geteuid() != 0) {
    std::filesystem::create_directory(root.path() / "read-only");
    chmod((root.path() / "read-only").c_str(), 0500);
    cases.push_back({root.path() / "read-only", "Permission denied"});
    cases.push_back({root.path() / "read-only" / "profile", "Permission denied"});
  }
  for (const auto& [folder, reason] : cases) {
    auto lock = system.lockFolder(folder);
    ASSERT_FALSE(lock) << folder;
    EXPECT_NE(lock.error().find(reason), std::string::npos) << folder << ": " << lock.error();
  }
  chmod((root.path() / "read-only").c_str(), 0700);
}

}  // namespace
}  // namespace palumeno::platform::linuxos
