#include "support/glob.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palumeno {
namespace {

struct Case {
  std::string pattern;
  std::string text;
  bool matches;
};

void expectCases(const std::vector<Case>& cases) {
  for (const auto& [pattern, text, matches] : cases) {
    EXPECT_EQ(globMatch(pattern, text), matches)
        << "pattern " << testing::PrintToString(pattern) << " text " << testing::PrintToString(text);
  }
}

TEST(Glob, LiteralsMatchTheWholeTextCaseSensitively) {
  expectCases({
      {"", "", true},
      {"", "a", false},
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "MAIN", false},
      {"main", "mai", false},
      {"main", "mainx", false},
      {"main", "xmain", false},
      {"splash", "main", false},
      {"a/b.c", "a/b.c", true},
  });
}

TEST(Glob, StarTakesAnyRunIncludingEmptyAndSlashes) {
  expectCases({
      {"*", "", true},
      {"*", "anything at all", true},
      {"**", "", true},
      {"main-*", "main-", true},
      {"main-*", "main-2", true},
      {"main-*", "main", false},
      {"main-*", "Main-2", false},
      {"*-main", "x-main", true},
      {"*-main", "x-main-y", false},
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"a*b", "abba", false},
      {"a*ab", "aaab", true},  // the star must give back what it took
      {"*aab", "aaaab", true},
      {"*x*y*", "--x--y--", true},
      {"*x*y*", "--y--x--", false},
      {"https://cloud.example.com/*", "https://cloud.example.com/app/a?b#c", true},
      {"https://cloud.example.com/*", "https://cloud.example.com.evil.test/", false},
      {"*", "\xC3\xA9", true},
  });
}

TEST(Glob, QuestionMarkTakesExactlyOneCharacter) {
  expectCases({
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"??", "/a", true},
      {"?", "\xC3\xA9", true},  // é is one character of two bytes
      {"??", "\xC3\xA9", false},
      {"?", "\xF0\x9F\x98\x80", true},  // so is an emoji of four
      {"?", "\xFF", true},              // a stray byte counts as one character
      {"?", "\xC3", true},
      {"??", "\xC3(", true},
      {"a?c", "a\nc", true},
  });
}

TEST(Glob, ClassesWithRangesAndNegation) {
  expectCases({
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[abc]", "", false},
      {"[abc]", "ab", false},
      {"main-[0-9]", "main-7", true},
      {"main-[0-9]", "main-a", false},
      {"main-[0-9]", "main-10", false},
      {"[a-cx-z]", "y", true},
      {"[a-cx-z]", "m", false},
      {"[a-c]", "A", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "b", false},
      {"[^a-c]", "d", true},
      {"[^a-c]", "a", false},
      {"[!a]", "", false},
      {"[]]", "]", true},  // a ']' first is a member
      {"[]a]", "a", true},
      {"[!]]", "]", false},
      {"[!]]", "x", true},
      {"[a-]", "-", true},  // a '-' last or first is a member
      {"[-a]", "-", true},
      {"[a-]", "b", false},
      {"[z-a]", "m", false},  // a reversed range holds nothing
      {"[*?]", "*", true},    // wildcards are plain inside a class
      {"[*?]", "x", false},
      {"[!!]", "!", false},
      {"[a!]", "!", true},                        // '!' is negation only when first
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},  // ranges over code points
      {"[\xC3\xA0-\xC3\xBF]", "e", false},
      {"[!\xC3\xA9]", "\xC3\xA9", false},
      {"[\x01-\xF4\x8F\xBF\xBF]", "\xFF", false},  // no valid range holds a stray byte
      {"[\xFF]", "\xFF", true},
      {"[\x01-\xF4\x8F\xBF\xBF]", "\xC3", false},  // nor a sequence cut short by the end of the text
      {"[\xC3]", "\xC3", true},
  });
}

TEST(Glob, BackslashMakesTheNextCharacterLiteral) {
  expectCases({
      {"\\*", "*", true},
      {"\\*", "x", false},
      {"\\?", "?", true},
      {"\\?", "x", false},
      {"\\[a]", "[a]", true},
      {"\\[a]", "a", false},
      {"\\\\", "\\", true},
      {"\\a", "a", true},
      {"a\\*b*", "a*bcd", true},
      {"a\\*b*", "axbcd", false},
      {"[\\]]", "]", true},  // inside a class too
      {"[\\]a]", "a", true},
      {"[a\\-z]", "-", true},
      {"[a\\-z]", "m", false},
      {"[\\!a]", "!", true},
      {"[\\!a]", "b", false},
  });
}

TEST(Glob, UnclosedClassAndFinalBackslashStandForThemselves) {
  expectCases({
      {"[abc", "[abc", true},
      {"[abc", "a", false},
      {"[", "[", true},
      {"a[", "a[", true},
      {"[!", "[!", true},
      {"[*", "[anything", true},
      {"\\", "\\", true},
      {"a\\", "a\\", true},
      {"a\\", "a", false},
  });
}

}  // namespace
}  // namespace palumeno
