// Installing a verified update up to the hand-over: recognising the installer, the private working folder, the
// written or unpacked installer, and what is handed to the system.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "fails_with.hpp"
#include "platform/linux/linux_system.hpp"
#include "services/updater/update_install.hpp"
#include "temp_folder.hpp"
#include "zip_of.hpp"

namespace palumeno::updater {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::Member;
using testing::zipOf;

using TempRoot = testing::TempFolder;

// The smallest file that reads as a Debian package: an ar archive whose first member is debian-binary.
std::string debContents() { return "!<arch>\ndebian-binary   0           0     0     100644  4         `\n2.0\n"; }
Bytes debBytes() {
  auto text = debContents();
  return Bytes(text.begin(), text.end());
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The system as the install step sees it: real folders under a test root, and the hand-over recorded.
class RecordingSystem final : public platform::System {
 public:
  explicit RecordingSystem(fs::path root) : root_(std::move(root)) {}
  Result<Unit> randomBytes(std::span<std::uint8_t>) override { return Error{"unused"}; }
  fs::path localDataDir() override { return root_; }
  fs::path homeDir() override { return root_; }
  fs::path tempDir() override { return root_; }
  std::optional<std::string> environment(const std::string&) override { return std::nullopt; }
  Result<std::unique_ptr<FolderLock>> lockFolder(const fs::path&) override { return Error{"unused"}; }
  Result<std::unique_ptr<CallListener>> listenForCalls(const fs::path&, std::function<void()>) override {
    return Error{"unused"};
  }
  Result<Unit> callRunningProgram(const fs::path&) override { return Error{"unused"}; }
  Result<Unit> openWithDefaultHandler(const std::string&) override { return Error{"unused"}; }
  Result<Unit> startProgram(const std::string&, const std::vector<std::string>&) override { return Error{"unused"}; }
  std::optional<fs::path> executablePath() override { return program; }
  std::vector<std::string> programArguments() override { return {"--till", "7", ""}; }
  Result<fs::path> makePrivateFolder(const std::string& prefix) override {
    prefixes.push_back(prefix);
    std::string pattern = (root_ / prefix).string() + "XXXXXX";
    if (!mkdtemp(pattern.data())) return Error{"no folder"};
    return fs::path(pattern);
  }
  Result<Unit> launchInstaller(const InstallerLaunch& launch) override {
    launches.push_back(launch);
    if (launchError) return Error{*launchError};
    return Unit{};
  }

  std::optional<fs::path> program = "/usr/lib/palumeno/palumeno";
  std::optional<std::string> launchError;
  std::vector<std::string> prefixes;
  std::vector<InstallerLaunch> launches;

 private:
  fs::path root_;
};

class PrepareInstall : public ::testing::Test {
 protected:
  Result<Unit> install(const Bytes& installer) {
    return prepareInstall(update_, installer, settings_, {system_, "Palumeno", InstallTarget::Linux});
  }
  TempRoot root_;
  RecordingSystem system_{root_.path()};
  FoundUpdate update_ = [] {
    FoundUpdate update;
    update.currentVersion = "1.0.0";
    update.version = "1.0.1-rc.1+7";
    return update;
  }();
  UpdaterSettings settings_;
};

TEST_F(PrepareInstall, APackageIsWrittenIntoAPrivateFolderAndHandedOver) {
  settings_.linuxInstall.installCommand = {"dpkg", "-i"};
  auto installed = install(debBytes());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(system_.prefixes, (std::vector<std::string>{"Palumeno-1.0.1-rc.1+7-updater-"}));
  ASSERT_EQ(system_.launches.size(), 1u);
  const auto& launch = system_.launches[0];
  EXPECT_EQ(launch.installer.filename(), "Palumeno-1.0.1-rc.1+7-installer.deb");
  EXPECT_EQ(launch.installer.parent_path().parent_path(), root_.path());
  EXPECT_EQ(fileText(launch.installer), debContents());
  struct stat folder {};
  ASSERT_EQ(stat(launch.installer.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(launch.installCommand, (std::vector<std::string>{"dpkg", "-i"}));
  EXPECT_EQ(launch.program, "/usr/lib/palumeno/palumeno");
  EXPECT_EQ(launch.arguments, (std::vector<std::string>{"--till", "7", ""}));
}

TEST_F(PrepareInstall, AnArchiveHandsOverItsFirstTopLevelPackage) {
  auto installed = install(zipOf({{"notes.txt", "x"},
                                  {"sub", "", Member::Folder},
                                  {"sub/old.deb", debContents()},
                                  {"palumeno_1.0.1_amd64.deb", debContents()}}));
  ASSERT_TRUE(installed) << installed.error();
  ASSERT_EQ(system_.launches.size(), 1u);
  EXPECT_EQ(system_.launches[0].installer.filename(), "palumeno_1.0.1_amd64.deb");
}

TEST_F(PrepareInstall, WhatCannotBeInstalledHereIsRefusedBeforeAnythingIsHandedOver) {
  const std::pair<Bytes, std::string> cases[] = {
      {Bytes{'M'}, "invalid updater binary format"},
      {Bytes{'M', 'Z', 0x90, 0}, "invalid updater binary format"},  // a Windows installer
      {Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}, "invalid updater binary format"},
      {zipOf({{"sub", "", Member::Folder}, {"sub/palumeno.deb", debContents()}}),
       "binary for the current target not found in the archive"},
      {zipOf({{"Setup.exe", "MZ"}, {"palumeno.DEB", debContents()}}),
       "binary for the current target not found in the archive"},
  };
  for (const auto& [bytes, error] : cases) EXPECT_TRUE(failsWith(install(bytes), error)) << error;
  EXPECT_TRUE(system_.launches.empty());
}

TEST_F(PrepareInstall, AFailedHandOverOrAnUnknownProgramFileIsTheCallersError) {
  system_.launchError = "the update step cannot be run";
  EXPECT_TRUE(failsWith(install(debBytes()), "the update step cannot be run"));
  system_.program.reset();
  EXPECT_TRUE(
      failsWith(install(debBytes()), "the program's own file could not be found, so it could not be started again"));
}

}  // namespace
}  // namespace palumeno::updater
