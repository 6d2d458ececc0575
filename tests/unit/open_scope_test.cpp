// The open scope: which addresses the link-opening service hands to the desktop.
#include "services/shell/open_scope.hpp"

#include <gtest/gtest.h>

namespace palumeno::shell {
namespace {

struct ScopeCase {
  const char* address;
  bool admitted;
};

const ScopeCase kCases[] = {
    {"https://example.com/", true},
    {"http://example.com", true},
    {"mailto:anna@example.com", true},
    {"mailto:anna", true},
    {"tel:0612345678", true},
    {"tel:+39061234567", false},           // the plus sign is no word character
    {"mailto:?subject=Scontrino", false},  // a subject without a recipient
    {"HTTPS://example.com/", false},       // the scheme is compared as written
    {"Https://example.com/", false},
    {"MAILTO:anna@example.com", false},
    {"https://a", false},  // a word character, but nothing after it
    {"https://ab", true},
    {"https://a\n", false},  // "." takes anything but a line feed
    {"https://a\r", true},
    {"https://a\nb", false},
    {"https://\nab", false},
    {"https://ñu", true},  // Unicode letters are word characters
    {"https://名前", true},
    {"https://Ⅻx", true},  // a letter number is alphabetic
    {"https://_x", true},  // connector punctuation
    {"https://‿x", true},
    {"https://\u0301x", true},  // a combining mark
    {"https://\u200dx", true},  // the zero-width joiner and non-joiner are join controls
    {"https://\u200cx", true},
    {"https://²x", false},  // other numbers are not word characters
    {"https://-x", false},
    {"https:// x", false},
    {"https://", false},
    {"https:/example.com", false},
    {"ftp://example.com/", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {" https://example.com/", false},  // only the beginning counts, and it is anchored
    {"", false},
    {"https://e\xff", false},  // not UTF-8
};

TEST(OpenScope, AdmitsWebMailAndPhoneAddressesThatStartWithAWordCharacter) {
  OpenScope scope;
  for (const auto& [address, admitted] : kCases) EXPECT_EQ(scope.admits(address), admitted) << address;
  // The address is taken with its length, not cut at a NUL: the NUL is the character after the word character.
  EXPECT_TRUE(scope.admits(std::string_view("https://e\0", 10)));
  EXPECT_FALSE(scope.admits(std::string_view("https://e", 9)));
}

}  // namespace
}  // namespace palumeno::shell
