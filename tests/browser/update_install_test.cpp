// An update from the app-origin page in the real engine, end to end: check, download with its progress events,
// and install of a Debian package that scripts/package.sh makes from this build, signed by the real minisign
// tool and served by the loopback HTTPS update server. The build's install command is replaced, as a release
// build's settings could replace it, by dpkg into a private root; the program's own file is taken to be the one
// that package installs there. Once the host has ended, the installed program must start with the old
// arguments; and a package swapped for another between the program's check and the install is not installed. It
// needs root (dpkg) and a display for the restarted program: desktop.update_install runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine_harness.hpp"
#include "minisign_tool.hpp"
#include "program_stand_in.hpp"
#include "run_program.hpp"
#include "update_server.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// The program's working folder of the update it hands over now: the newest one under the temporary folder.
std::optional<fs::path> newestWorkingFolder(const fs::path& temp) {
  std::optional<fs::path> newest;
  fs::file_time_type newestTime{};
  for (const auto& entry : fs::directory_iterator(temp)) {
    if (entry.path().filename().string().find("-1.0.1-updater-") == std::string::npos) continue;
    if (!newest || entry.last_write_time() > newestTime) newest = entry.path(), newestTime = entry.last_write_time();
  }
  return newest;
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!engineOnDisplay()) GTEST_SKIP() << "the restarted program needs a display; desktop.update_install runs this";
    if (geteuid() != 0) GTEST_SKIP() << "installs with dpkg into a private root, which needs root";
    for (const auto& folder : {files_, admin_ / "info", admin_ / "updates"}) fs::create_directories(folder);
    writeFile(admin_ / "status", "");
    package_ = buildPackage("1.0.1", files_);
    ASSERT_EQ(package_.rfind("palumeno_1.0.1_", 0), 0u) << package_;
    ASSERT_EQ(runMinisign(
                  {"-G", "-W", "-p", (work_.path() / "till.pub").string(), "-s", (work_.path() / "till.key").string()}),
              0);
    ASSERT_EQ(runMinisign({"-S", "-s", (work_.path() / "till.key").string(), "-m", (files_ / package_).string(), "-x",
                           (work_.path() / "package.sig").string()}),
              0);
  }

  // The package of this build as the version given, made by scripts/package.sh into `folder`; its file name.
  std::string buildPackage(const std::string& version, const fs::path& folder) {
    fs::create_directories(folder);
    EXPECT_EQ(runProgram(PALUMENO_SOURCE_DIR "/scripts/package.sh",
                         {"--build-dir", PALUMENO_BUILD_DIR, "--version", version, "--out", folder.string(), "--fast"}),
              0);
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".deb") return entry.path().filename().string();
    return {};
  }

  // Offers the package as version 1.0.1, downloads and installs it from the page, and waits for the program to end;
  // `meanwhile` runs once it has ended, before the update step may go on.
  void updateFromThePage(const std::function<void()>& meanwhile) {
    UpdateServer server(files_.string());
    json manifest = {{"version", "1.0.1"},
                     {"notes", "a better till"},
                     {"platforms",
                      {{"linux-" PALUMENO_PROCESSOR,
                        {{"url", server.url("/files/" + package_)},
                         {"signature", base64Of(readFile(work_.path() / "package.sig"))}}}}}};
    writeFile(files_ / "manifest.json", manifest.dump());

    // The build's settings, with this server's endpoint and key, and dpkg into the private root to install with.
    json settings = {{"updater",
                      {{"endpoints", {server.url("/files/manifest.json")}},
                       {"pubkey", base64Of(readFile(work_.path() / "till.pub"))},
                       {"dangerousAcceptInvalidCerts", true},  // the loopback server's certificate is the test CA's
                       {"linux",
                        {{"installCommand",
                          {"dpkg", "--instdir=" + root_.string(), "--admindir=" + admin_.string(), "--log=/dev/null",
                           "--force-not-root", "--force-depends", "--force-script-chrootless", "-i", "{package}"}}}}}}};
    const std::string settingsText = settings.dump();
    HostConfig config = hostConfig();
    config.pluginSettings = settingsText;

    HostedSite site(std::string(hostConfig().serviceHost));
    auto system = std::make_unique<ProgramStandIn>(program_, arguments_);
    auto host = std::make_unique<HostUnderTest>(&site, work_.path() / "data", permissionTable(), std::vector<Plugin>{},
                                                config, system.get());
    ASSERT_TRUE(host->waitForLoads(1));
    auto offered = host->eval(R"((async () => {
      const update = await window.__BRIDGE__.updater.check({timeout: 60000});
      if (!update) return null;
      const early = await update.install().then(() => 'sent', (e) => e.message);
      const invoke = window.__BRIDGE__.core.invoke;
      const wrongKind = await invoke('plugin:updater|install', {updateRid: update.rid, bytesRid: update.rid})
          .then(() => 'installed', (e) => e);
      let started = null, received = 0, kinds = [];
      await update.download((e) => {
        if (e.event === 'Started') started = e.data.contentLength;
        if (e.event === 'Progress') received += e.data.chunkLength;
        if (kinds[kinds.length - 1] !== e.event) kinds.push(e.event);
      });
      setTimeout(() => update.install().catch((e) => { window.installFailure = String(e); }), 0);
      return {version: update.version, currentVersion: update.currentVersion, started, received, kinds, early,
              wrongKind: wrongKind === 'The resource id ' + update.rid + ' is invalid.'};
    })())");
    ASSERT_TRUE(offered) << offered.error();
    const auto size = static_cast<std::int64_t>(fs::file_size(files_ / package_));
    EXPECT_EQ(*offered, json({{"version", "1.0.1"},
                              {"currentVersion", "1.0.0"},
                              {"started", size},
                              {"received", size},
                              {"kinds", {"Started", "Progress", "Finished"}},
                              {"early", "Update.install called before Update.download"},
                              {"wrongKind", true}}));

    // Installing ends the program with status 0; the step goes on once everything of it is gone.
    auto status = host->waitForExit(60s);
    if (!status) {
      auto failure = host->eval("window.installFailure || 'no failure reported'");
      FAIL() << "the program did not end: " << (failure ? failure->dump() : failure.error());
    }
    EXPECT_EQ(*status, 0);
    host.reset();
    workingFolder_ = newestWorkingFolder(platform::linuxos::LinuxSystem().tempDir());
    ASSERT_TRUE(workingFolder_) << "no working folder of the update";
    meanwhile();
    system.reset();
  }

  // The installed program, started again with the old arguments; ended by the test once seen.
  void expectTheProgramStartedAgain() {
    auto running = waitForProcesses(program_, 90s);
    ASSERT_FALSE(running.empty()) << "the program did not start again; update.log:\n" << updateLog();
    std::vector<std::string> expected{program_.string()};
    expected.insert(expected.end(), arguments_.begin(), arguments_.end());
    EXPECT_EQ(commandLine(running[0]), expected);
    for (pid_t pid : running) kill(pid, SIGKILL);  // its engine goes with it
  }

  std::string updateLog() const {
    return workingFolder_ && fs::exists(*workingFolder_ / "update.log") ? readFile(*workingFolder_ / "update.log")
                                                                        : std::string();
  }

  TempFolder work_;
  const fs::path files_ = work_.path() / "files", root_ = work_.path() / "root", admin_ = root_ / "var/lib/dpkg";
  const fs::path program_ = root_ / "usr/lib/palumeno/palumeno";
  const std::vector<std::string> arguments_{"--till", "7", "", "ü b"};
  std::string package_;
  std::optional<fs::path> workingFolder_;
};

TEST_F(UpdateInstall, FromTheCheckToTheInstalledProgramRunningWithItsArguments) {
  updateFromThePage([] {});
  expectTheProgramStartedAgain();
  std::string status = readFile(admin_ / "status");
  EXPECT_NE(status.find("Package: palumeno\nStatus: install ok installed"), std::string::npos) << status;
  EXPECT_NE(status.find("Version: 1.0.1\n"), std::string::npos) << status;
  // The packaged program carries the installer kind, so that it asks for Debian packages from now on.
  EXPECT_NE(readFile(program_).find(std::string("PALUMENO_INSTALLER_KIND=deb\0", 28)), std::string::npos);
}

// Another process of the cashier's user puts a package of its own in place of the verified one, once the program has
// checked it and ended, before the install. It is a real package that dpkg would install; it is not installed, and
// the till that was there starts again.
TEST_F(UpdateInstall, APackageSwappedAfterItsCheckIsNotInstalled) {
  fs::create_directories(program_.parent_path());
  fs::copy_file(PALUMENO_BUILD_DIR "/host/app/palumeno", program_);
  const std::string other = buildPackage("1.0.2", work_.path() / "other");
  ASSERT_FALSE(other.empty());
  updateFromThePage([&] {
    std::optional<fs::path> verified;
    for (const auto& entry : fs::directory_iterator(*workingFolder_))
      if (entry.path().extension() == ".deb") verified = entry.path();
    ASSERT_TRUE(verified) << "no package in the working folder";
    fs::copy_file(work_.path() / "other" / other, verified->string() + ".swap");
    fs::rename(verified->string() + ".swap", *verified);
  });
  expectTheProgramStartedAgain();
  EXPECT_EQ(readFile(admin_ / "status"), "") << "something was installed";
  std::string log = updateLog();
  EXPECT_NE(log.find("the installer is not installed: The signature verification failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("nothing was installed; the program starts as it was\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace palumeno::testing
