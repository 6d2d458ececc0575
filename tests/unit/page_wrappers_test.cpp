// The build's check of the page API against the command groups: it reads every kind of wrapper the script has,
// and it names each way the two can differ.
#include "page_wrappers.hpp"

#include <gtest/gtest.h>

#include "app/command_groups.hpp"
#include "embedded/bridge_global_api_script.hpp"

namespace palumeno {
namespace {

using Commands = std::set<std::pair<std::string, std::string>>;

constexpr std::string_view kScript = R"(
  const ROWS = [
    ['first', 'first_command', []],
    ['second', 'second_command', ['value']],
  ];
  const one = commands('one', ROWS, { label });
  const two = commands('two', [
    ['only', 'only_command', ['a', 'b']],
  ]);
  const namespaces = {
    one, two: twoApi,
  };
  extend('three', () => ({ go: () => invoke('plugin:three|go', {}) }));
  const ignored = invoke(`plugin:${plugin}|${command}`, args);
)";

TEST(PageWrappers, EveryKindOfWrapperIsRead) {
  PageWrappers wrappers = readPageWrappers(kScript);
  EXPECT_EQ(wrappers.commands,
            (Commands{{"one", "first_command"}, {"one", "second_command"}, {"two", "only_command"}, {"three", "go"}}));
  EXPECT_EQ(wrappers.namespaces, (std::set<std::string>{"one", "two", "three"}));
}

TEST(PageWrappers, EachDifferenceIsNamed) {
  static constexpr CommandDeclaration kOne[] = {{"first_command"}, {"second_command"}, {"unwrapped"}};
  static constexpr CommandDeclaration kTwo[] = {{"only_command"}};
  static constexpr CommandDeclaration kThree[] = {{"go"}};
  static constexpr CommandGroup kGroups[] = {{"one", "one", kOne}, {"two", "", kTwo}, {"three", "four", kThree}};
  EXPECT_EQ(pageWrapperFaults(readPageWrappers(kScript), kGroups),
            (std::vector<std::string>{
                "the page API sends plugin:two|only_command, but its group has no page namespace",
                "no page wrapper sends plugin:one|unwrapped",
                "the page API has no namespace four for the plugin three",
            }));
  static constexpr CommandGroup kWithoutThree[] = {{"one", "one", kOne}};
  auto faults = pageWrapperFaults(readPageWrappers(kScript), kWithoutThree);
  EXPECT_NE(std::ranges::find(faults, "the page API sends plugin:three|go, which no command group declares"),
            faults.end());
}

TEST(PageWrappers, TheProgramsPageApiAgreesWithItsGroups) {
  PageWrappers wrappers = readPageWrappers(embedded::bridge_global_api_script);
  EXPECT_GT(wrappers.commands.size(), 100u);
  EXPECT_EQ(pageWrapperFaults(wrappers, kCommandGroups), std::vector<std::string>{});
}

}  // namespace
}  // namespace palumeno
