#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/linux_system.hpp"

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

TEST(LinuxSystem, OneHolderOfAFolderAtATime) {
  LinuxSystem system;
  auto folder = std::filesystem::temp_directory_path() / ("palumeno-lock-" + std::to_string(getpid()));
  {
    auto first = system.lockFolder(folder);
    ASSERT_TRUE(first);
    EXPECT_FALSE(system.lockFolder(folder)) << "a second holder got the folder";
  }
  EXPECT_TRUE(system.lockFolder(folder)) << "the lock outlived its holder";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace palumeno::platform::linuxos
