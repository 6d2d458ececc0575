/*
 * Reads and writes date-times by position. parseRfc3339 first matches the fixed 19-character date
 * and time against a pattern, so that number() can then pick digits from known places without
 * checking them. The rest varies in length: readFraction and readOffset each take a start position
 * and return where they stopped, and the last stop must be the end of the text. formatRfc3339 goes
 * the other way and takes the fields as they are, without range checks.
 */
#include "support/rfc3339.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace palumeno {
namespace {

// 'd' stands for a digit; a letter matches either case; anything else matches itself.
constexpr std::string_view kDateTimePattern = "dddd-dd-ddTdd:dd:dd";
// The sign is left out, as readOffset has already consumed it.
constexpr std::string_view kOffsetPattern = "dd:dd";

// `member` says which DateTime field the digits go to, so one loop can fill all six; `min` and
// `max` are inclusive.
struct Field {
  std::size_t at;
  std::size_t width;
  int DateTime::*member;
  int min;
  int max;
  std::string_view name;
};

// Positions within kDateTimePattern; the day's upper bound depends on the month and is checked apart.
constexpr std::array<Field, 6> kFields = {{
    {0, 4, &DateTime::year, 0, 9999, "year"},
    {5, 2, &DateTime::month, 1, 12, "month"},
    {8, 2, &DateTime::day, 1, 31, "day"},
    {11, 2, &DateTime::hour, 0, 23, "hour"},
    {14, 2, &DateTime::minute, 0, 59, "minute"},
    {17, 2, &DateTime::second, 0, 60, "second"},
}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

Error endsEarly(std::size_t at) { return Error{"date-time ends early at offset " + std::to_string(at)}; }

// Checks text[at...] against a pattern.
Result<Unit> match(std::string_view text, std::size_t at, std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i, ++at) {
    if (at >= text.size()) return endsEarly(at);
    // Only the text is upper-cased, so letters in a pattern must be capitals.
    const bool fits = pattern[i] == 'd' ? isDigit(text[at]) : upper(text[at]) == pattern[i];
    if (!fits) {
      const std::string expected =
          pattern[i] == 'd' ? std::string("a digit") : std::string("'").append(1, pattern[i]).append("'");
      return Error{"expected " + expected + " at offset " + std::to_string(at)};
    }
  }
  return Unit{};
}

// Digits already matched by a pattern.
int number(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  for (std::size_t i = 0; i < width; ++i) value = value * 10 + (text[at + i] - '0');
  return value;
}

// 2000 is a leap year, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, as it indexes the table.
int daysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

Error outOfRange(std::string_view name) { return Error{std::string(name) + " out of range"}; }

// Reads an optional fraction at `at` into nanoseconds and returns where it ends.
Result<std::size_t> readFraction(std::string_view text, std::size_t at, DateTime& dateTime) {
  if (at >= text.size() || text[at] != '.') return at;
  ++at;
  if (at >= text.size()) return endsEarly(at);
  if (!isDigit(text[at])) return Error{"expected a digit at offset " + std::to_string(at)};
  // The first digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000. After nine
  // digits the scale is 0: further digits are consumed but add nothing.
  std::uint32_t scale = 100'000'000;
  for (; at < text.size() && isDigit(text[at]); ++at, scale /= 10) {
    dateTime.nanosecond += static_cast<std::uint32_t>(text[at] - '0') * scale;
  }
  return at;
}

// Reads "Z" or a numeric offset at `at` and returns where it ends.
Result<std::size_t> readOffset(std::string_view text, std::size_t at, DateTime& dateTime) {
  if (at >= text.size()) return endsEarly(at);
  const char sign = upper(text[at]);
  // offsetMinutes keeps its default of 0.
  if (sign == 'Z') return at + 1;
  if (sign != '+' && sign != '-') return Error{"expected 'Z', '+' or '-' at offset " + std::to_string(at)};
  ++at;
  if (auto matched = match(text, at, kOffsetPattern); !matched) return matched.failure();
  const int hours = number(text, at, 2);
  const int minutes = number(text, at + 3, 2);
  if (hours > 23) return outOfRange("offset hour");
  if (minutes > 59) return outOfRange("offset minute");
  // "-05:30" gives -330; "-00:00" gives 0 and is written back as "Z".
  dateTime.offsetMinutes = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  return at + kOffsetPattern.size();
}

// `format` must hold exactly one long long conversion; the parameter type widens the int fields to
// match it.
void appendNumber(std::string& text, const char* format, long long value) {
  std::array<char, 32> digits{};
  std::snprintf(digits.data(), digits.size(), format, value);
  text += digits.data();
}

}  // namespace

Result<DateTime> parseRfc3339(std::string_view text) {
  if (auto matched = match(text, 0, kDateTimePattern); !matched) return matched.failure();
  DateTime dateTime;
  for (const Field& field : kFields) {
    const int value = number(text, field.at, field.width);
    if (value < field.min || value > field.max) return outOfRange(field.name);
    dateTime.*field.member = value;
  }
  // Has to follow the loop, which has by then set year and month and kept the month in range:
  // "2023-02-29" passes the bound of 31 and fails here.
  if (dateTime.day > daysInMonth(dateTime.year, dateTime.month)) return outOfRange("day");
  auto afterFraction = readFraction(text, kDateTimePattern.size(), dateTime);
  if (!afterFraction) return afterFraction.failure();
  auto end = readOffset(text, *afterFraction, dateTime);
  if (!end) return end.failure();
  if (*end != text.size()) return Error{"unexpected text after the date-time at offset " + std::to_string(*end)};
  return dateTime;
}

std::string formatRfc3339(const DateTime& dateTime) {
  std::string text;
  appendNumber(text, "%04lld", dateTime.year);
  appendNumber(text, "-%02lld", dateTime.month);
  appendNumber(text, "-%02lld", dateTime.day);
  appendNumber(text, "T%02lld", dateTime.hour);
  appendNumber(text, ":%02lld", dateTime.minute);
  appendNumber(text, ":%02lld", dateTime.second);
  if (dateTime.nanosecond != 0) {
    std::string fraction;
    appendNumber(fraction, ".%09lld", dateTime.nanosecond);
    // 250,000,000 is first ".250000000", then ".25". A nonzero fraction has a nonzero digit, so
    // the point is never left bare.
    text += fraction.substr(0, fraction.find_last_not_of('0') + 1);
  }
  if (dateTime.offsetMinutes == 0) return text + 'Z';
  // The sign is written apart and the division done on the absolute value, since a negative
  // remainder would print a second minus: -330 gives "-05:30".
  const long long offset = std::llabs(static_cast<long long>(dateTime.offsetMinutes));
  text += dateTime.offsetMinutes < 0 ? '-' : '+';
  appendNumber(text, "%02lld", offset / 60);
  appendNumber(text, ":%02lld", offset % 60);
  return text;
}

}  // namespace palumeno
