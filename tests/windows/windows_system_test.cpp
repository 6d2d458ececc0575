// The Windows system services: the random source, the known folders, the environment, the folder lock, the private
// folder and the call from a later start to the running program.
#include "platform/windows/windows_system.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace palumeno::platform::windowsos {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of the test's own under the system's temporary folder, removed afterwards.
class WindowsSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = system_.makePrivateFolder("palumeno-windows-test-");
    ASSERT_TRUE(made) << made.error();
    folder_ = *made;
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder_.empty()) fs::remove_all(folder_, ec);
  }
  WindowsSystem system_;
  fs::path folder_;
};

TEST_F(WindowsSystemTest, RandomBytesDiffer) {
  std::uint8_t first[32] = {}, second[32] = {};
  ASSERT_TRUE(system_.randomBytes(first));
  ASSERT_TRUE(system_.randomBytes(second));
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(second)));
  EXPECT_FALSE(std::all_of(std::begin(first), std::end(first), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(WindowsSystemTest, KnownFoldersExist) {
  for (const fs::path& folder : {system_.localDataDir(), system_.homeDir(), system_.tempDir()}) {
    EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
  // LocalAppData lies in the user's profile.
  const auto profile = system_.homeDir().wstring(), local = system_.localDataDir().wstring();
  EXPECT_EQ(local.rfind(profile, 0), 0u) << system_.localDataDir() << " " << system_.homeDir();
}

TEST_F(WindowsSystemTest, EnvironmentInUtf8) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"PALUMENO_TEST_VALUE", L"caff\u00e8 \u20ac"));
  EXPECT_EQ(system_.environment("PALUMENO_TEST_VALUE"), std::optional<std::string>("caff\xC3\xA8 \xE2\x82\xAC"));
  ASSERT_TRUE(SetEnvironmentVariableW(L"PALUMENO_TEST_VALUE", nullptr));
  EXPECT_EQ(system_.environment("PALUMENO_TEST_VALUE"), std::nullopt);
  // Longer than a first guess at its size.
  const std::wstring longValue(5000, L'x');
  ASSERT_TRUE(SetEnvironmentVariableW(L"PALUMENO_TEST_VALUE", longValue.c_str()));
  EXPECT_EQ(system_.environment("PALUMENO_TEST_VALUE"), std::optional<std::string>(std::string(5000, 'x')));
  SetEnvironmentVariableW(L"PALUMENO_TEST_VALUE", nullptr);
}

TEST_F(WindowsSystemTest, ExecutablePathIsThisProgram) {
  auto path = system_.executablePath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(fs::is_regular_file(*path)) << *path;
  EXPECT_EQ(path->filename(), fs::path("windows_tests.exe"));
}

TEST_F(WindowsSystemTest, ProgramArgumentsLeaveTheProgramOut) {
  // ctest starts the test program with its --gtest_filter; whatever it is, the program's own path is not among them.
  for (const auto& argument : system_.programArguments())
    EXPECT_EQ(argument.find("windows_tests.exe"), std::string::npos) << argument;
}

TEST_F(WindowsSystemTest, PrivateFoldersAreNewAndApart) {
  auto second = system_.makePrivateFolder("palumeno-windows-test-");
  ASSERT_TRUE(second) << second.error();
  EXPECT_NE(*second, folder_);
  EXPECT_TRUE(fs::is_directory(*second));
  EXPECT_EQ(second->parent_path(), system_.tempDir());
  EXPECT_EQ(second->filename().string().size(), std::string("palumeno-windows-test-").size() + 6);
  fs::remove_all(*second);
}

TEST_F(WindowsSystemTest, TheLockExcludesASecondHolderUntilReleased) {
  const fs::path profile = folder_ / "profile";
  auto first = system_.lockFolder(profile);
  ASSERT_TRUE(first) << first.error();
  ASSERT_NE(*first, nullptr);
  EXPECT_TRUE(fs::is_regular_file(profile / "palumeno.lock"));
  // A second handle on the same file, as a second start would open it.
  auto second = system_.lockFolder(profile);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, nullptr);
  // Nobody can remove the lock file while it is held.
  std::error_code ec;
  EXPECT_FALSE(fs::remove(profile / "palumeno.lock", ec));
  first->reset();
  auto third = system_.lockFolder(profile);
  ASSERT_TRUE(third) << third.error();
  EXPECT_NE(*third, nullptr);
}

TEST_F(WindowsSystemTest, ACallReachesTheListenerOnItsOwnThread) {
  std::atomic<int> calls = 0;
  std::atomic<bool> onTestThread = false;
  const auto testThread = std::this_thread::get_id();
  auto listener = system_.listenForCalls(folder_, [&] {
    if (std::this_thread::get_id() == testThread) onTestThread = true;
    ++calls;
  });
  ASSERT_TRUE(listener) << listener.error();
  auto called = system_.callRunningProgram(folder_);
  ASSERT_TRUE(called) << called.error();
  EXPECT_EQ(calls, 1);
  auto again = system_.callRunningProgram(folder_);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(onTestThread);
  // Another folder is another name: nobody answers there.
  auto stranger = system_.callRunningProgram(folder_ / "other");
  EXPECT_FALSE(stranger);
  EXPECT_EQ(calls, 2);
  // A second listener on the same folder cannot take the name over.
  auto second = system_.listenForCalls(folder_, [] {});
  EXPECT_FALSE(second);
}

TEST_F(WindowsSystemTest, NoCallWithoutAListener) {
  auto called = system_.callRunningProgram(folder_);
  ASSERT_FALSE(called);
  EXPECT_NE(called.error().find("(os error "), std::string::npos) << called.error();
  // Once a listener has gone, its name is free again.
  {
    auto listener = system_.listenForCalls(folder_, [] {});
    ASSERT_TRUE(listener) << listener.error();
  }
  EXPECT_FALSE(system_.callRunningProgram(folder_));
  auto again = system_.listenForCalls(folder_, [] {});
  EXPECT_TRUE(again) << again.error();
}

TEST(CallPipeName, OneNamePerFolderHoweverSpelt) {
  EXPECT_EQ(callPipeName(L"C:\\Users\\Till\\AppData\\Local\\Palumeno"),
            callPipeName(L"c:\\users\\till\\appdata\\local\\palumeno\\"));
  EXPECT_NE(callPipeName(L"C:\\Users\\Till\\AppData\\Local\\Palumeno"),
            callPipeName(L"C:\\Users\\Till\\AppData\\Local\\Palumeno2"));
  EXPECT_EQ(callPipeName(L"C:\\x").rfind(L"\\\\.\\pipe\\palumeno-", 0), 0u);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
