#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/linux_system.hpp"
#include "app/invoke_key.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// A random source that hands out fixed bytes, or fails.
class FixedSystem final : public platform::System {
 public:
  std::filesystem::path localDataDir() override { return {}; }
  std::filesystem::path homeDir() override { return "/"; }
  std::filesystem::path tempDir() override { return "/tmp"; }
  std::optional<std::string> environment(const std::string&) override { return std::nullopt; }
  Result<std::unique_ptr<FolderLock>> lockFolder(const std::filesystem::path&) override { return Error{"not here"}; }
  Result<std::unique_ptr<CallListener>> listenForCalls(const std::filesystem::path&, std::function<void()>) override {
    return Error{"not here"};
  }
  Result<Unit> callRunningProgram(const std::filesystem::path&) override { return Error{"not here"}; }
  Result<Unit> openWithDefaultHandler(const std::string&) override { return Error{"not here"}; }
  Result<Unit> startProgram(const std::string&, const std::vector<std::string>&) override { return Error{"not here"}; }
  std::optional<std::filesystem::path> executablePath() override { return std::nullopt; }
  std::vector<std::string> programArguments() override { return {}; }
  Result<std::filesystem::path> makePrivateFolder(const std::string&) override { return Error{"not here"}; }
  Result<Unit> launchInstaller(const InstallerLaunch&) override { return Error{"not here"}; }

  std::vector<std::uint8_t> bytes;
  bool broken = false;
  Result<Unit> randomBytes(std::span<std::uint8_t> out) override {
    if (broken) return Error{"no entropy"};
    std::copy_n(bytes.begin(), out.size(), out.begin());
    return Unit{};
  }
};

TEST(InvokeKey, IsTheZ85OfSixteenRandomBytesInFourBigEndianGroups) {
  FixedSystem system;
  // The published Z85 vector, twice: 86 4F D2 6F B5 59 F7 5B -> "HelloWorld".
  system.bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B, 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto key = drawInvokeKey(system);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(*key, "HelloWorldHelloWorld");
}

TEST(InvokeKey, AFailingRandomSourceGivesNoKey) {
  FixedSystem system;
  system.broken = true;
  auto key = drawInvokeKey(system);
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error(), "no entropy");
}

TEST(InvokeKey, TwoStartsDrawTwoDifferentKeysOfTwentyAlphabetCharacters) {
  platform::linuxos::LinuxSystem system;
  auto first = drawInvokeKey(system), second = drawInvokeKey(system);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  for (const auto& key : {*first, *second}) {
    EXPECT_EQ(key.size(), 20u);
    EXPECT_TRUE(std::ranges::all_of(key, [](char c) { return kZ85Alphabet.find(c) != std::string_view::npos; })) << key;
  }
}

}  // namespace
}  // namespace palumeno
