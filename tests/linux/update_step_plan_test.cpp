// The update step's reading of its arguments, the install form it asks the administrator's rights for, the install
// command it runs, and what its log says of how the install ended.
#include <gtest/gtest.h>

#include "platform/linux/update_step/step_plan.hpp"

namespace palumeno::updatestep {
namespace {

using Words = std::vector<std::string>;

TEST(UpdateStepPlan, ReadsItsArguments) {
  auto plan = readStepPlan(
      {"5", "/tmp/u/p.deb", "S0VZ", "U0lH", "/usr/lib/palumeno/palumeno", "2", "dpkg", "-i", "--till", "", "ü"});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->endedFd, 5);
  EXPECT_EQ(plan->install.installer, "/tmp/u/p.deb");
  EXPECT_EQ(plan->install.publicKey, "S0VZ");
  EXPECT_EQ(plan->install.signature, "U0lH");
  EXPECT_EQ(plan->program, "/usr/lib/palumeno/palumeno");
  EXPECT_EQ(plan->install.installCommand, (Words{"dpkg", "-i"}));
  EXPECT_EQ(plan->programArguments, (Words{"--till", "", "ü"}));
  auto bare = readStepPlan({"3", "p.deb", "k", "s", "palumeno", "1", "dpkg"});
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->programArguments.empty());

  auto install = readInstallPlan({"/tmp/u/p.deb", "S0VZ", "U0lH", "3", "apt-get", "install", "-y"});
  ASSERT_TRUE(install);
  EXPECT_EQ(install->installer, "/tmp/u/p.deb");
  EXPECT_EQ(install->publicKey, "S0VZ");
  EXPECT_EQ(install->signature, "U0lH");
  EXPECT_EQ(install->installCommand, (Words{"apt-get", "install", "-y"}));
}

TEST(UpdateStepPlan, RefusesArgumentsOfAnotherShape) {
  const Words steps[] = {
      {},
      {"5", "p.deb", "k", "s", "palumeno"},
      {"x", "p.deb", "k", "s", "palumeno", "1", "dpkg"},
      {"-1", "p.deb", "k", "s", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "k", "s", "palumeno", "0"},
      {"5", "p.deb", "k", "s", "palumeno", "3", "dpkg", "-i"},
      {"5", "", "k", "s", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "", "s", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "k", "", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "k", "s", "", "1", "dpkg"},
      {"5", "p.deb", "k", "s", "palumeno", "18446744073709551617", "dpkg"},
      {"5", "p.deb", "palumeno", "1", "dpkg"},  // the form before keys and signatures went along
  };
  for (const auto& arguments : steps) {
    std::string shown;
    for (const auto& a : arguments) shown += "[" + a + "]";
    EXPECT_FALSE(readStepPlan(arguments)) << shown;
  }
  const Words installs[] = {
      {},
      {"p.deb", "k", "s"},
      {"p.deb", "k", "s", "0"},
      {"p.deb", "k", "s", "2", "dpkg"},
      {"p.deb", "k", "s", "1", "dpkg", "more"},  // nothing may follow the command
      {"", "k", "s", "1", "dpkg"},
      {"p.deb", "", "s", "1", "dpkg"},
  };
  for (const auto& arguments : installs) {
    std::string shown;
    for (const auto& a : arguments) shown += "[" + a + "]";
    EXPECT_FALSE(readInstallPlan(arguments)) << shown;
  }
}

TEST(UpdateStepPlan, TheInstallFormRunsBehindPkexecWhenNotRootAndReadsBackAsItWasAsked) {
  InstallPlan plan{"/tmp/Palumeno-1.0.1-updater-a1B2c3/Palumeno-1.0.1-installer.deb",
                   "S0VZ",
                   "U0lH",
                   {"apt-get", "install", "-y", "{package}"}};
  const std::string step = "/usr/lib/palumeno/palumeno-update-step";
  Words asRoot = installStepArguments(plan, step, true);
  EXPECT_EQ(asRoot,
            (Words{step, "--install", plan.installer, "S0VZ", "U0lH", "4", "apt-get", "install", "-y", "{package}"}));
  Words asUser = installStepArguments(plan, step, false);
  EXPECT_EQ(asUser.front(), "pkexec");
  EXPECT_EQ(Words(asUser.begin() + 1, asUser.end()), asRoot);
  auto read = readInstallPlan(Words(asRoot.begin() + 2, asRoot.end()));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->installer, plan.installer);
  EXPECT_EQ(read->installCommand, plan.installCommand);
}

TEST(UpdateStepPlan, TheInstallCommandGetsThePackage) {
  const std::string copy = "/var/tmp/palumeno-update-a1B2c3/Palumeno-1.0.1-installer.deb";
  EXPECT_EQ(installCommandFor({"apt-get", "install", "-y", "{package}"}, copy),
            (Words{"apt-get", "install", "-y", copy}));
  EXPECT_EQ(installCommandFor({"dpkg", "-i"}, copy), (Words{"dpkg", "-i", copy}));  // no placeholder: it goes last
  // Only whole words are replaced.
  EXPECT_EQ(installCommandFor({"sh", "-c", "x", "{package}-not", "{package}"}, copy),
            (Words{"sh", "-c", "x", "{package}-not", copy}));
}

TEST(UpdateStepPlan, TheLogSaysWhyAnInstallDidNotHappen) {
  const struct {
    int status;
    bool throughPkexec;
    const char* line;
  } cases[] = {
      {0, true, "the update was installed"},
      {0, false, "the update was installed"},
      {126, true,
       "the administrator's authorisation was not given (the password prompt was dismissed); nothing was "
       "installed"},
      {127, true,
       "pkexec could not get the administrator's authorisation (not authorised, or no authentication "
       "agent runs); nothing was installed"},
      {3, true, "the installer was refused; nothing was installed"},
      {4, false, "the install did not complete"},
      {127, false, "the install ended with status 127"},
      {1, true, "the install ended with status 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(installOutcome(c.status, c.throughPkexec), c.line) << c.status;
}

}  // namespace
}  // namespace palumeno::updatestep
