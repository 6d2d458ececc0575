/*
 * Feeds contentLength a table of header values and compares the optional length it gives. One
 * leading plus and leading zeros are accepted. A number past 64 bits is unknown rather than
 * wrapped: 18446744073709551615 is still read, one more is not.
 */
#include "support/content_length.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

using namespace std::string_view_literals;

TEST(ContentLength, ReadsUnsignedDecimalOrUnknown) {
  const struct {
    std::optional<std::string_view> header;
    std::optional<std::uint64_t> length;
  } kCases[] = {
      {std::nullopt, std::nullopt},
      {"0", 0},
      {"1234", 1234},
      {"+1234", 1234},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"\t12", std::nullopt},
      {"1 2", std::nullopt},
      {"12,12", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"１２", std::nullopt},
      {"12\xFF", std::nullopt},
      {"12\0"sv, std::nullopt},
  };
  for (const auto& [header, length] : kCases) {
    // An absent header has no value to print, so the message puts a text in its place instead of
    // dereferencing an empty optional.
    EXPECT_EQ(contentLength(header), length) << (header ? *header : "(no header)");
  }
}

}  // namespace
}  // namespace palumeno
