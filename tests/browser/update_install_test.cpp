// An update from the app-origin page in the real engine, end to end: check, download with its progress events,
// and install of a Debian package that scripts/package.sh makes from this build, signed by the real minisign
// tool and served by the loopback HTTPS update server. The build's install command is replaced, as a release
// build's settings could replace it, by dpkg into a private root; the program's own file is taken to be the one
// that package installs there. Once the host has ended, the installed program must start with the old
// arguments. It needs root (dpkg) and a display for the restarted program: desktop.update_install runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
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

TEST(UpdateInstall, FromTheCheckToTheInstalledProgramRunningWithItsArguments) {
  if (!engineOnDisplay()) GTEST_SKIP() << "the restarted program needs a display; desktop.update_install runs this";
  if (geteuid() != 0) GTEST_SKIP() << "installs with dpkg into a private root, which needs root";
  TempFolder work;
  const fs::path files = work.path() / "files", root = work.path() / "root", admin = root / "var/lib/dpkg";
  for (const auto& folder : {files, admin / "info", admin / "updates"}) fs::create_directories(folder);
  writeFile(admin / "status", "");

  // The package of this build, offered as version 1.0.1 and signed with a key made now.
  ASSERT_EQ(runProgram(PALUMENO_SOURCE_DIR "/scripts/package.sh",
                       {"--build-dir", PALUMENO_BUILD_DIR, "--version", "1.0.1", "--out", files.string(), "--fast"}),
            0);
  std::string package;
  for (const auto& entry : fs::directory_iterator(files)) package = entry.path().filename().string();
  ASSERT_EQ(package.rfind("palumeno_1.0.1_", 0), 0u) << package;
  ASSERT_EQ(
      runMinisign({"-G", "-W", "-p", (work.path() / "till.pub").string(), "-s", (work.path() / "till.key").string()}),
      0);
  ASSERT_EQ(runMinisign({"-S", "-s", (work.path() / "till.key").string(), "-m", (files / package).string(), "-x",
                         (work.path() / "package.sig").string()}),
            0);
  UpdateServer server(files.string());
  json manifest = {
      {"version", "1.0.1"},
      {"notes", "a better till"},
      {"platforms",
       {{"linux-" PALUMENO_PROCESSOR,
         {{"url", server.url("/files/" + package)}, {"signature", base64Of(readFile(work.path() / "package.sig"))}}}}}};
  writeFile(files / "manifest.json", manifest.dump());

  // The build's settings, with this server's endpoint and key, and dpkg into the private root to install with.
  json settings = {{"updater",
                    {{"endpoints", {server.url("/files/manifest.json")}},
                     {"pubkey", base64Of(readFile(work.path() / "till.pub"))},
                     {"dangerousAcceptInvalidCerts", true},  // the loopback server's certificate is the test CA's
                     {"linux",
                      {{"installCommand",
                        {"dpkg", "--instdir=" + root.string(), "--admindir=" + admin.string(), "--log=/dev/null",
                         "--force-not-root", "--force-depends", "--force-script-chrootless", "-i", "{package}"}}}}}}};
  const std::string settingsText = settings.dump();
  HostConfig config = hostConfig();
  config.pluginSettings = settingsText;
  const fs::path program = root / "usr/lib/palumeno/palumeno";
  const std::vector<std::string> arguments{"--till", "7", "", "ü b"};

  HostedSite site(std::string(hostConfig().serviceHost));
  auto system = std::make_unique<ProgramStandIn>(program, arguments);
  auto host = std::make_unique<HostUnderTest>(&site, work.path() / "data", permissionTable(), std::vector<Plugin>{},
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
  const auto size = static_cast<std::int64_t>(fs::file_size(files / package));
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
  system.reset();

  auto running = waitForProcesses(program, 90s);
  ASSERT_FALSE(running.empty()) << "the installed program did not start";
  std::vector<std::string> expected{program.string()};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  EXPECT_EQ(commandLine(running[0]), expected);
  for (pid_t pid : running) kill(pid, SIGKILL);  // its engine goes with it

  std::string status_ = readFile(admin / "status");
  EXPECT_NE(status_.find("Package: palumeno\nStatus: install ok installed"), std::string::npos) << status_;
  EXPECT_NE(status_.find("Version: 1.0.1\n"), std::string::npos) << status_;
  // The packaged program carries the installer kind, so that it asks for Debian packages from now on.
  EXPECT_NE(readFile(program).find(std::string("PALUMENO_INSTALLER_KIND=deb\0", 28)), std::string::npos);
}

}  // namespace
}  // namespace palumeno::testing
