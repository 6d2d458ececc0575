#include "support/z85.hpp"

#include <gtest/gtest.h>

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

TEST(Z85, KnownVectors) {
  for (const auto& [bytes, text] : kVectors) {
    const auto encoded = z85Encode(bytes);
    ASSERT_TRUE(encoded.ok()) << text;
    EXPECT_EQ(*encoded, text);
  }
}

TEST(Z85, EncodeRejectsLengthsNotMultipleOfFour) {
  for (std::size_t length : {1, 2, 3, 5, 7, 17}) {
    EXPECT_FALSE(z85Encode(Bytes(length, 0x41)).ok()) << length;
  }
}

}  // namespace
}  // namespace palumeno
