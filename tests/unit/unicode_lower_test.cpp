// Unicode lower-casing without a locale, from the generated table: the letters whose lower case is not one plain
// letter, the final sigma, and what is not UTF-8.
#include "support/unicode_lower.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

TEST(UnicodeLowerCase, Ascii) {
  EXPECT_EQ(unicodeLowerCase("FireFox 12 @[`{~"), "firefox 12 @[`{~");
  EXPECT_EQ(unicodeLowerCase(""), "");
}

TEST(UnicodeLowerCase, LettersBeyondAscii) {
  EXPECT_EQ(unicodeLowerCase("\u212A"), "k");         // Kelvin sign
  EXPECT_EQ(unicodeLowerCase("\u212B"), "\u00E5");    // Angstrom sign
  EXPECT_EQ(unicodeLowerCase("\u0130"), "i\u0307");   // capital I with dot above: i and a dot
  EXPECT_EQ(unicodeLowerCase("I\u0131"), "i\u0131");  // dotless i stays (no Turkish rules)
  EXPECT_EQ(unicodeLowerCase("CAFF\u00C8 \u00C6\u1E9E"), "caff\u00E8 \u00E6\u00DF");
  EXPECT_EQ(unicodeLowerCase("\u0411\u0423\u0425"), "\u0431\u0443\u0445");  // Cyrillic
  EXPECT_EQ(unicodeLowerCase("\u01C5\u01C4"), "\u01C6\u01C6");              // title and capital DŽ
  EXPECT_EQ(unicodeLowerCase("\U00010400"), "\U00010428");                  // Deseret, outside the BMP
  EXPECT_EQ(unicodeLowerCase("\u00DF\u2160"), "\u00DF\u2170");  // ß has no lower case of its own; Roman numeral
}

TEST(UnicodeLowerCase, FinalSigmaAtTheEndOfAWord) {
  EXPECT_EQ(unicodeLowerCase("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");  // ΟΔΟΣ: οδος
  EXPECT_EQ(unicodeLowerCase("\u03A3"), "\u03C3");                                      // alone: not a word's end
  EXPECT_EQ(unicodeLowerCase("\u0391\u03A3\u0391"), "\u03B1\u03C3\u03B1");              // inside a word
  EXPECT_EQ(unicodeLowerCase("\u0391\u03A3 \u0391"), "\u03B1\u03C2 \u03B1");            // before a space
  EXPECT_EQ(unicodeLowerCase("\u0391\u03A3."), "\u03B1\u03C2.");
  EXPECT_EQ(unicodeLowerCase("\u0391'\u03A3"), "\u03B1'\u03C2");  // an apostrophe is case-ignorable
  EXPECT_EQ(unicodeLowerCase("\u0391\u03A3'\u0391"), "\u03B1\u03C3'\u03B1");
  EXPECT_EQ(unicodeLowerCase("1\u03A3"), "1\u03C3");  // a digit is not a cased letter
}

TEST(UnicodeLowerCase, WhatIsNotUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(unicodeLowerCase("A\xFF"
                             "B"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(unicodeLowerCase("A\xC3"), "a\uFFFD");                    // cut short
  EXPECT_EQ(unicodeLowerCase("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");  // an encoded surrogate, byte by byte
  EXPECT_EQ(unicodeLowerCase("\xE2\x84"), "\uFFFD");                  // one maximal subpart
  EXPECT_EQ(unicodeLowerCase("\xC0\xAF"), "\uFFFD\uFFFD");            // an overlong form
}

}  // namespace
}  // namespace palumeno
