#include "bridge/event_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace palumeno::bridge {
namespace {

using namespace std::string_literals;

TEST(EventName, LettersDigitsAndFourMarksAreAllowed) {
  const std::string kAllowed[] = {
      "pos:sale-completed/v1_2",
      "abcdefghijklmnopqrstuvwxyz",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "0123456789",
      "-/:_",
      "x",
      // Nothing in the name is disallowed.
      "",
  };
  for (const std::string& name : kAllowed) {
    EXPECT_TRUE(checkEventName(name).ok()) << name;
  }
}

TEST(EventName, AnyOtherCharacterIsRefusedNamingTheWholeName) {
  const std::string kRefused[] = {
      "a b", " ",    "a.b",  "a\tb", "a\nb",        "a|b",      "a*",    "a+b",   "a\\b",  "a@b", "a#b",
      "a'b", "a\"b", "a<b>", "{a}",  "caf\xC3\xA9", "\xC3\xBC", "a\0b"s, "a\x7F", "emit!", "x,y", "%20",
  };
  for (const std::string& name : kRefused) {
    const Result<Unit> checked = checkEventName(name);
    ASSERT_FALSE(checked.ok()) << name;
    EXPECT_EQ(checked.error(), "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + name);
  }
}

}  // namespace
}  // namespace palumeno::bridge
