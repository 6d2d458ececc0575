#include "support/z85.hpp"

#include <gtest/gtest.h>

#include <random>

namespace palumeno {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Vector {
  Bytes bytes;
  std::string text;
};

// ZeroMQ RFC 32's published vector, and the smallest and largest groups.
const Vector kVectors[] = {
    {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
    {{0x00, 0x00, 0x00, 0x00}, "00000"},
    {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
    {{}, ""},
};

TEST(Z85, KnownVectorsBothWays) {
  for (const auto& [bytes, text] : kVectors) {
    const auto encoded = z85Encode(bytes);
    ASSERT_TRUE(encoded.ok()) << text;
    EXPECT_EQ(*encoded, text);
    const auto decoded = z85Decode(text);
    ASSERT_TRUE(decoded.ok()) << text;
    EXPECT_EQ(*decoded, bytes);
  }
}

TEST(Z85, RandomBytesRoundTrip) {
  std::mt19937 random(85);
  std::uniform_int_distribution<int> byte(0, 255);
  for (std::size_t length = 4; length <= 64; length += 4) {
    Bytes bytes(length);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(byte(random));
    const auto encoded = z85Encode(bytes);
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded->size(), length / 4 * 5);
    const auto decoded = z85Decode(*encoded);
    ASSERT_TRUE(decoded.ok()) << *encoded;
    EXPECT_EQ(*decoded, bytes) << *encoded;
  }
}

TEST(Z85, EncodeRejectsLengthsNotMultipleOfFour) {
  for (std::size_t length : {1, 2, 3, 5, 7, 17}) {
    EXPECT_FALSE(z85Encode(Bytes(length, 0x41)).ok()) << length;
  }
}

TEST(Z85, DecodeRejectsBadText) {
  const std::string_view kBad[] = {
      "Hell",    // length
      "HelloW",  // length
      "Hell ",
      "Hell\"",
      "Hell'",
      "Hell,",
      "Hell;",
      "Hell\\",
      "Hell_",
      "Hell`",
      "Hell|",
      "Hell~",  // not in the alphabet
      "Hell\x80",
      std::string_view("Hell\0", 5),
      "%nSc1",            // one more than 0xFFFFFFFF
      "#####",            // largest digits everywhere
      "HelloWorld#####",  // a bad group after good ones
  };
  for (std::string_view text : kBad) {
    EXPECT_FALSE(z85Decode(text).ok()) << text;
  }
}

}  // namespace
}  // namespace palumeno
