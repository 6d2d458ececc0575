// A command's full name, made and read in one place: what a page sends is split the way the bridge dispatches it.
#include "bridge/command_name.hpp"

#include <gtest/gtest.h>

namespace palumeno::bridge {
namespace {

TEST(CommandName, ReadsWhatPagesSend) {
  struct Case {
    std::string_view full;
    std::optional<std::pair<std::string_view, std::string_view>> named;
  } cases[] = {
      {"plugin:app|version", std::pair{"app", "version"}},
      {"plugin:app", std::pair{"app", ""}},
      {"plugin:|version", std::pair{"", "version"}},
      {"plugin:app|version|extra", std::pair{"app", "version"}},
      {"plugin:", std::pair{"", ""}},
      {"app|version", std::nullopt},
      {"Plugin:app|version", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full);
    auto named = CommandName::parse(c.full);
    ASSERT_EQ(named.has_value(), c.named.has_value());
    EXPECT_EQ(CommandName::names(c.full), c.named.has_value());
    if (named) {
      EXPECT_EQ(named->plugin, c.named->first);
      EXPECT_EQ(named->command, c.named->second);
    }
  }
}

TEST(CommandName, WritesTheNameItReads) {
  constexpr CommandName name{"updater", "check"};
  static_assert(name.length() == std::string_view("plugin:updater|check").size());
  EXPECT_EQ(name.full(), "plugin:updater|check");
  // The parts read are views into the text they were read from.
  const std::string full = name.full();
  auto again = CommandName::parse(full);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->full(), full);
}

}  // namespace
}  // namespace palumeno::bridge
