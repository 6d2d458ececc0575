// ASCII case and hex digits: only A-Z change case, in any locale, and bytes of other scripts pass through.
#include <gtest/gtest.h>

#include "support/ascii.hpp"

namespace palumeno {
namespace {

TEST(Ascii, OnlyLettersAToZChangeCase) {
  EXPECT_EQ(asciiLowerText("Content-TYPE: X"), "content-type: x");
  // "É" and the Kelvin sign stay as their bytes: no locale turns them into something else.
  EXPECT_EQ(asciiLowerText("\xC3\x89T\xE2\x84\xAA"), "\xC3\x89t\xE2\x84\xAA");
  EXPECT_TRUE(equalsIgnoringAsciiCase("Bridge-Invoke-Key", "bridge-invoke-KEY"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("Origin", "Origins"));
  EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\x89", "\xC3\xA9"));  // É and é are not an ASCII pair
}

TEST(Ascii, HexDigits) {
  const std::pair<char, int> cases[] = {{'0', 0},  {'9', 9},     {'a', 10}, {'F', 15}, {'g', -1}, {'G', -1},
                                        {' ', -1}, {'\xFF', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'`', -1}};
  for (auto [digit, value] : cases) EXPECT_EQ(hexDigitValue(digit), value) << digit;
}

}  // namespace
}  // namespace palumeno
