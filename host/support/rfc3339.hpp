#pragma once
// RFC 3339 date-times: the publication date of an update, read from its manifest and written back to the page.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace palumeno {

struct DateTime {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;  // 60 only for a leap second
  std::uint32_t nanosecond = 0;
  int offsetMinutes = 0;  // local time minus UTC

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// "date-time" of RFC 3339: "T" and "Z" in either case, any number of fraction digits (nanoseconds kept,
// further digits dropped), days checked against their month and leap years.
Result<DateTime> parseRfc3339(std::string_view text);

// Seconds always written; the fraction only when not zero, as nine digits less trailing zeros; "Z" for a zero
// offset, else a sign and hours:minutes.
std::string formatRfc3339(const DateTime& dateTime);

}  // namespace palumeno
