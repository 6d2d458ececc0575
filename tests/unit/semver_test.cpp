/*
 * These tests fix how version text is parsed, written back, refused and ordered. Most go through
 * the helper parsed(), which turns text into a value and records a failure if that is impossible;
 * the table of refusals calls parseSemanticVersion directly to see its error. The ordering tests
 * build on the parsing ones, since they compare parsed values. Build metadata takes part in the
 * order, which the Semantic Versioning rules for precedence leave out, so a general-purpose
 * comparison would not pass here.
 */
#include "support/semver.hpp"

#include <gtest/gtest.h>

#include "fails_with.hpp"

namespace palumeno {

// GoogleTest finds this overload by argument-dependent lookup, which does not search the unnamed
// namespace below. That is why it stands outside it; failed comparisons then show the version as
// text.
void PrintTo(const SemanticVersion& version, std::ostream* out) { *out << toString(version); }

namespace {

using namespace std::string_literals;

// The assertion is EXPECT because ASSERT returns without a value and so cannot be used in a
// function that returns one. After a failure the caller goes on with a default version, and its
// own comparison may then fail as well.
SemanticVersion parsed(std::string_view text) {
  auto version = parseSemanticVersion(text);
  EXPECT_TRUE(version.ok()) << text << ": " << (version.ok() ? "" : version.error());
  return version.ok() ? *version : SemanticVersion{};
}

TEST(SemanticVersionParse, ReadsEveryPart) {
  struct Case {
    std::string_view text;
    SemanticVersion expected;
  };
  // The number in the fourth row is the largest that 64 unsigned bits hold. Identifiers are kept
  // as strings, so "001" in build metadata keeps its zeros. "0a" may begin with a zero in a
  // pre-release because it is not purely numeric.
  const Case kCases[] = {
      {"1.0.0", {1, 0, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"18446744073709551615.0.1", {18446744073709551615ULL, 0, 1, {}, {}}},
      {"1.0.0-rc.1", {1, 0, 0, {"rc", "1"}, {}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x-y.--.0a", {1, 0, 0, {"x-y", "--", "0a"}, {}}},
      {"1.0.0+abc", {1, 0, 0, {}, {"abc"}}},
      {"1.0.0+001.exp-sha.5114f85", {1, 0, 0, {}, {"001", "exp-sha", "5114f85"}}},
      {"1.0.0-alpha+001", {1, 0, 0, {"alpha"}, {"001"}}},
  };
  for (const auto& [text, expected] : kCases) {
    EXPECT_EQ(parsed(text), expected) << text;
    // The text must come back exactly, so no part may be normalized on the way.
    EXPECT_EQ(toString(parsed(text)), text);
  }
}

TEST(SemanticVersionParse, RejectsWithThePartAtFault) {
  // The wording tells where reading stopped: "while parsing" when a part holds a wrong character,
  // "after" when a complete number is followed by one. One above the 64-bit maximum is an error
  // and does not wrap to 0. Bytes outside printable ASCII are shown as hex, one byte at a time, so
  // a two-byte letter is reported by its first byte, \xC3. The s suffix on the last row keeps the
  // NUL, which a plain C string would end at.
  const FailureCase kCases[] = {
      {"", "empty string, expected a semver version"},
      {"1", "unexpected end of input while parsing minor version number"},
      {"1.", "unexpected end of input while parsing minor version number"},
      {"1.2", "unexpected end of input while parsing patch version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1.2.03", "invalid leading zero in patch version number"},
      {"01.2.3", "invalid leading zero in major version number"},
      {"1.00.3", "invalid leading zero in minor version number"},
      {"v1.2.3", "unexpected character 'v' while parsing major version number"},
      {" 1.2.3", "unexpected character ' ' while parsing major version number"},
      {"1.2.3 ", "unexpected character ' ' after patch version number"},
      {"1.2.3.4", "unexpected character '.' after patch version number"},
      {"1,2.3", "unexpected character ',' after major version number"},
      {"1.2.x", "unexpected character 'x' while parsing patch version number"},
      {"1.-2.3", "unexpected character '-' while parsing minor version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds 18446744073709551615"},
      {"1.0.99999999999999999999", "value of patch version number exceeds 18446744073709551615"},
      {"1.0.0-", "empty identifier segment in pre-release identifier"},
      {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
      {"1.0.0-+b", "empty identifier segment in pre-release identifier"},
      {"1.0.0-01", "invalid leading zero in pre-release identifier"},
      {"1.0.0-a_b", "unexpected character '_' while parsing pre-release identifier"},
      {"1.0.0-\xC3\xA9", "unexpected character '\\xC3' while parsing pre-release identifier"},
      {"1.0.0+", "empty identifier segment in build metadata"},
      {"1.0.0+a.", "empty identifier segment in build metadata"},
      {"1.0.0+a+b", "unexpected character '+' while parsing build metadata"},
      {"1.0.0\0"s, "unexpected character '\\x00' after patch version number"},
  };
  for (const auto& [input, error] : kCases) EXPECT_TRUE(failsWith(parseSemanticVersion(input), error)) << input;
}

// Each row orders strictly before the next.
TEST(SemanticVersionOrder, AscendingChain) {
  // Numeric pre-release parts compare by value, so 2 comes before 10, even when the number exceeds
  // 64 bits, and they come before words. A pre-release comes before its release. In build
  // metadata, equal values are ordered by their leading zeros, 1 before 01, and identifiers are
  // compared before their count: 1.0 comes before 01 because its first part, 1, is already lower.
  const std::string_view kAscending[] = {
      "0.9.99",       "1.0.0-0",       "1.0.0-2",       "1.0.0-10",         "1.0.0-99999999999999999999999",
      "1.0.0-a",      "1.0.0-alpha",   "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
      "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0-rc.1+build", "1.0.0",
      "1.0.0+0",      "1.0.0+00",      "1.0.0+1",       "1.0.0+1.0",        "1.0.0+01",
      "1.0.0+2",      "1.0.0+10",      "1.0.0+A",       "1.0.0+a",          "1.0.0+abc",
      "1.0.1",        "1.1.0",         "2.0.0",         "10.0.0",
  };
  // Only neighbours are compared, so a new row must be placed between the versions it falls
  // between. The bound i + 1 keeps the last row from reaching past the end.
  for (std::size_t i = 0; i + 1 < std::size(kAscending); ++i) {
    const SemanticVersion lower = parsed(kAscending[i]);
    const SemanticVersion higher = parsed(kAscending[i + 1]);
    EXPECT_LT(lower, higher) << kAscending[i] << " < " << kAscending[i + 1];
    EXPECT_GT(higher, lower) << kAscending[i + 1] << " > " << kAscending[i];
    EXPECT_NE(lower, higher) << kAscending[i];
  }
}

// What the update check decides: offered without downgrades when newer, with downgrades when different.
TEST(SemanticVersionOrder, UpdateDecisionAgainstCurrent) {
  struct Case {
    std::string_view current;
    std::string_view offered;
    bool newer;
    bool different;
  };
  // The rows with +1 and +01 show both directions: going to 01 counts as newer, going back to 1
  // only as different.
  const Case kCases[] = {
      {"1.0.0", "1.2.0", true, true},           {"1.0.0", "1.0.0", false, false},
      {"1.2.0", "1.0.0", false, true},          {"1.0.0", "1.0.0+1", true, true},
      {"1.0.0", "1.0.0+2", true, true},         {"1.0.0", "1.0.0-rc.1", false, true},
      {"1.0.0+abc", "1.0.0+abc", false, false}, {"1.0.0+1", "1.0.0+01", true, true},
      {"1.0.0+01", "1.0.0+1", false, true},
  };
  for (const auto& [current, offered, newer, different] : kCases) {
    EXPECT_EQ(parsed(offered) > parsed(current), newer) << current << " -> " << offered;
    EXPECT_EQ(parsed(offered) != parsed(current), different) << current << " -> " << offered;
  }
}

}  // namespace
}  // namespace palumeno
