// The update step's reading of its arguments and the install command it runs.
#include <gtest/gtest.h>

#include "platform/linux/update_step/step_plan.hpp"

namespace palumeno::updatestep {
namespace {

using Words = std::vector<std::string>;

TEST(UpdateStepPlan, ReadsItsArguments) {
  auto plan = readStepPlan({"5", "/tmp/u/p.deb", "/usr/lib/palumeno/palumeno", "2", "dpkg", "-i", "--till", "", "ü"});
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->endedFd, 5);
  EXPECT_EQ(plan->installer, "/tmp/u/p.deb");
  EXPECT_EQ(plan->program, "/usr/lib/palumeno/palumeno");
  EXPECT_EQ(plan->installCommand, (Words{"dpkg", "-i"}));
  EXPECT_EQ(plan->programArguments, (Words{"--till", "", "ü"}));
  auto bare = readStepPlan({"3", "p.deb", "palumeno", "1", "dpkg"});
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->programArguments.empty());
}

TEST(UpdateStepPlan, RefusesArgumentsOfAnotherShape) {
  const Words cases[] = {
      {},
      {"5", "p.deb", "palumeno"},
      {"x", "p.deb", "palumeno", "1", "dpkg"},
      {"-1", "p.deb", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "palumeno", "0"},
      {"5", "p.deb", "palumeno", "3", "dpkg", "-i"},
      {"5", "", "palumeno", "1", "dpkg"},
      {"5", "p.deb", "", "1", "dpkg"},
      {"5", "p.deb", "palumeno", "18446744073709551617", "dpkg"},
  };
  for (const auto& arguments : cases) {
    std::string shown;
    for (const auto& a : arguments) shown += "[" + a + "]";
    EXPECT_FALSE(readStepPlan(arguments)) << shown;
  }
}

TEST(UpdateStepPlan, TheInstallCommandGetsThePackageAndPkexecWhenNotRoot) {
  StepPlan plan;
  plan.installer = "/tmp/Palumeno-1.0.1-updater-a1B2c3/Palumeno-1.0.1-installer.deb";
  plan.installCommand = {"apt-get", "install", "-y", "{package}"};
  EXPECT_EQ(installArguments(plan, true), (Words{"apt-get", "install", "-y", plan.installer}));
  EXPECT_EQ(installArguments(plan, false), (Words{"pkexec", "apt-get", "install", "-y", plan.installer}));
  plan.installCommand = {"dpkg", "-i"};  // no placeholder: the package goes last
  EXPECT_EQ(installArguments(plan, true), (Words{"dpkg", "-i", plan.installer}));
  plan.installCommand = {"sh", "-c", "x", "{package}-not", "{package}"};  // only whole words are replaced
  EXPECT_EQ(installArguments(plan, true), (Words{"sh", "-c", "x", "{package}-not", plan.installer}));
}

}  // namespace
}  // namespace palumeno::updatestep
