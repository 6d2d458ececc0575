/*
 * Two tables pin down how date-time text is read and written. Accepted texts go through
 * parseRfc3339, are compared with the expected fields, and are then written back by formatRfc3339
 * from the parsed value. Refused texts must fail with the error listed beside them. A change to an
 * accepted spelling or to an error text therefore has to be made in these tables too.
 */
#include "support/rfc3339.hpp"

#include <gtest/gtest.h>

#include "fails_with.hpp"

namespace palumeno {
namespace {

struct Case {
  std::string_view text;
  // The last two fields are nanoseconds and the offset from UTC in minutes: ".52" is 520'000'000
  // and "-08:00" is -(8 * 60) = -480.
  DateTime expected;
  // This differs from text where several spellings mean the same: "t" and "z" come back in upper
  // case, a zero offset as "Z", and a fraction of zeros is dropped.
  std::string_view written;
};

TEST(Rfc3339, ReadsAndWritesDateTimes) {
  // The clock fields stay local and are not shifted to UTC: 10:00:00+02:00 keeps hour 10 beside
  // offset 120. Fraction digits after the ninth are cut off, so .1234567891234 gives 123'456'789.
  // The outermost offset is 23 * 60 + 59 = 1439 minutes, in either direction.
  const Case kCases[] = {
      {"2024-05-01T08:00:00.000+00:00", {2024, 5, 1, 8, 0, 0, 0, 0}, "2024-05-01T08:00:00Z"},
      {"2024-05-01T10:00:00+02:00", {2024, 5, 1, 10, 0, 0, 0, 120}, "2024-05-01T10:00:00+02:00"},
      {"2024-05-01T08:00:00Z", {2024, 5, 1, 8, 0, 0, 0, 0}, "2024-05-01T08:00:00Z"},
      {"2024-05-01t08:00:00z", {2024, 5, 1, 8, 0, 0, 0, 0}, "2024-05-01T08:00:00Z"},
      {"2024-05-01T08:00:00-00:00", {2024, 5, 1, 8, 0, 0, 0, 0}, "2024-05-01T08:00:00Z"},
      {"1985-04-12T23:20:50.52Z", {1985, 4, 12, 23, 20, 50, 520'000'000, 0}, "1985-04-12T23:20:50.52Z"},
      {"1996-12-19T16:39:57-08:00", {1996, 12, 19, 16, 39, 57, 0, -480}, "1996-12-19T16:39:57-08:00"},
      {"1990-12-31T23:59:60Z", {1990, 12, 31, 23, 59, 60, 0, 0}, "1990-12-31T23:59:60Z"},
      {"1937-01-01T12:00:27.87+00:20", {1937, 1, 1, 12, 0, 27, 870'000'000, 20}, "1937-01-01T12:00:27.87+00:20"},
      {"2000-02-29T00:00:00.000000001+23:59", {2000, 2, 29, 0, 0, 0, 1, 1439}, "2000-02-29T00:00:00.000000001+23:59"},
      {"2024-02-29T00:00:00.1234567891234Z", {2024, 2, 29, 0, 0, 0, 123'456'789, 0}, "2024-02-29T00:00:00.123456789Z"},
      {"0000-01-01T00:00:00Z", {0, 1, 1, 0, 0, 0, 0, 0}, "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999999999-23:59",
       {9999, 12, 31, 23, 59, 59, 999'999'999, -1439},
       "9999-12-31T23:59:59.999999999-23:59"},
  };
  for (const auto& [text, expected, written] : kCases) {
    const auto dateTime = parseRfc3339(text);
    // ASSERT ends the test at the first refused text, because the lines below dereference the
    // result.
    ASSERT_TRUE(dateTime.ok()) << text << ": " << dateTime.error();
    EXPECT_EQ(*dateTime, expected) << text;
    EXPECT_EQ(formatRfc3339(*dateTime), written) << text;
  }
}

TEST(Rfc3339, RejectsWithTheFault) {
  // Offsets count from zero and point at the first character that does not fit, or at the end of a
  // text that is too short: "2024-05-01" has ten characters and ends early at 10. Values that are
  // well formed but too large or small name their field instead. Second 60 is accepted above for a
  // leap second, while 61 is refused here; 1900 has no 29 February, though 2000 does.
  const FailureCase kCases[] = {
      {"", "date-time ends early at offset 0"},
      {"2024-05-01", "date-time ends early at offset 10"},
      {"2024-05-01T08:00", "date-time ends early at offset 16"},
      {"2024-05-01T08:00:00", "date-time ends early at offset 19"},
      {"2024-05-01T08:00:00.", "date-time ends early at offset 20"},
      {"2024-05-01T08:00:00+02", "date-time ends early at offset 22"},
      {"2024-05-01 08:00:00Z", "expected 'T' at offset 10"},
      {"2024/05/01T08:00:00Z", "expected '-' at offset 4"},
      {"24-05-01T08:00:00Z", "expected a digit at offset 2"},
      {"2024-5-01T08:00:00Z", "expected a digit at offset 6"},
      {"2024-05-01T08:00:00.Z", "expected a digit at offset 20"},
      {"2024-05-01T08:00:00 Z", "expected 'Z', '+' or '-' at offset 19"},
      {"2024-05-01T08:00:00+0200", "expected ':' at offset 22"},
      {"2024-05-01T08:00:00ZZ", "unexpected text after the date-time at offset 20"},
      {"2024-05-01T08:00:00Z\n", "unexpected text after the date-time at offset 20"},
      {"2024-00-01T08:00:00Z", "month out of range"},
      {"2024-13-01T08:00:00Z", "month out of range"},
      {"2024-05-00T08:00:00Z", "day out of range"},
      {"2024-04-31T08:00:00Z", "day out of range"},
      {"2023-02-29T08:00:00Z", "day out of range"},
      {"1900-02-29T08:00:00Z", "day out of range"},
      {"2024-05-01T24:00:00Z", "hour out of range"},
      {"2024-05-01T08:60:00Z", "minute out of range"},
      {"2024-05-01T08:00:61Z", "second out of range"},
      {"2024-05-01T08:00:00+24:00", "offset hour out of range"},
      {"2024-05-01T08:00:00+02:60", "offset minute out of range"},
      {"２024-05-01T08:00:00Z", "expected a digit at offset 0"},
      {"2024-05-01T08:00:00\xFF", "expected 'Z', '+' or '-' at offset 19"},
  };
  for (const auto& [input, error] : kCases) EXPECT_TRUE(failsWith(parseRfc3339(input), error)) << input;
}

}  // namespace
}  // namespace palumeno
