#include "support/percent_encoding.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

using namespace std::string_literals;

struct Case {
  std::string input;
  std::string expected;
};

TEST(PercentDecode, DecodesOnlyPercentAndTwoHexDigits) {
  const Case kCases[] = {
      {"", ""},
      {"plain/path.html", "plain/path.html"},
      {"%62rand-logo.png", "brand-logo.png"},
      {"%2f%2F%5c", "//\\"},
      {"%4a%4A%e9", "JJ\xE9"},
      {"%C3%A9", "\xC3\xA9"},
      {"%00", "\0"s},
      {"%", "%"},
      {"100%", "100%"},
      {"a%2", "a%2"},
      {"%4g%g4", "%4g%g4"},
      {"%%41", "%A"},
      {"%%%", "%%%"},
      {"%zz%41", "%zzA"},
      {"%252F", "%2F"},
  };
  for (const auto& [input, expected] : kCases) {
    EXPECT_EQ(percentDecode(input), expected) << input;
  }
}

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Lossy, KeepsValidTextAndReplacesEachMaximalSubpart) {
  const Case kCases[] = {
      {"", ""},
      {"ascii \x7F", "ascii \x7F"},
      // valid sequences of every length, at the edges of their ranges
      {"\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF"},
      {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      // overlong forms: the lead byte is never valid, or its range excludes the continuation
      {"\xC0\x80", R + R},
      {"\xC1\xBF", R + R},
      {"\xE0\x80\x80", R + R + R},
      {"\xE0\x9F\xBF", R + R + R},
      {"\xF0\x8F\xBF\xBF", R + R + R + R},
      // surrogates and code points above U+10FFFF
      {"\xED\xA0\x80", R + R + R},
      {"\xED\xBF\xBF", R + R + R},
      {"\xF4\x90\x80\x80", R + R + R + R},
      {"\xF5\x80\x80\x80", R + R + R + R},
      // bytes that never occur, lone continuations
      {"\xFE\xFF", R + R},
      {"\x80\xBF", R + R},
      // truncated sequences: the valid prefix is one replacement, the interrupting byte is read again
      {"\xC3", R},
      {"\xE2\x82", R},
      {"\xF0\x9F\x98", R},
      {"\xE2\x82"
       "A",
       R + "A"},
      {"\xF0\x9F\x98"
       "\xE2\x82\xAC",
       R + "\xE2\x82\xAC"},
      {"\xC3\xC3\xA9", R + "\xC3\xA9"},
      // the example of the Unicode Standard's "U+FFFD substitution of maximal subparts"
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  for (const auto& [input, expected] : kCases) {
    EXPECT_EQ(utf8Lossy(input), expected) << testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace palumeno
