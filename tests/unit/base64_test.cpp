#include "support/base64.hpp"

#include <gtest/gtest.h>

#include "fails_with.hpp"

namespace palumeno {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64Decode, DecodesCanonicalText) {
  const struct {
    std::string_view text;
    std::string decoded;
  } kCases[] = {
      // RFC 4648's vectors
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      // both extra symbols, every bit set, bytes that are not text
      {"+/+/", "\xFB\xFF\xBF"},
      {"////", "\xFF\xFF\xFF"},
      {"AAAA", "\0\0\0"s},
      {"UGFsdW1lbm8gMS4wLjAK", "Palumeno 1.0.0\n"},
  };
  for (const auto& [text, decoded] : kCases) {
    const auto bytes = base64Decode(text);
    ASSERT_TRUE(bytes.ok()) << text << ": " << bytes.error();
    EXPECT_EQ(*bytes, bytesOf(decoded)) << text;
    // The same vectors the other way.
    EXPECT_EQ(base64Encode(decoded), text) << text;
  }
}

TEST(Base64Encode, EveryByteAndLengthComesBackWhole) {
  std::string bytes;
  for (int i = 0; i < 256 * 3 + 2; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{255}, bytes.size()}) {
    const std::string part = bytes.substr(0, length);
    const std::string text = base64Encode(part);
    EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
    const auto back = base64Decode(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, bytesOf(part)) << length;
  }
}

TEST(Base64Decode, NamesTheFirstFault) {
  const FailureCase kCases[] = {
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v-_==", "Invalid symbol 45, offset 4."},
      {"\xC3\xA9Zm9", "Invalid symbol 195, offset 0."},
      {"Zm9v\0"s, "Invalid symbol 0, offset 4."},
      {"Zg==\n", "Invalid symbol 10, offset 4."},
      {"Zg=\xFF", "Invalid symbol 255, offset 3."},
      {"Zg=A", "Invalid symbol 61, offset 2."},
      {"Zg==Zm8=", "Invalid symbol 61, offset 2."},
      {"=Zm9", "Invalid symbol 61, offset 0."},
      {"Z", "Invalid input length: 1"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zm9vY===", "Invalid input length: 5"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zm9vYh", "Invalid last symbol 104, offset 5."},
      {"Zg", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zg===", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Zm8==", "Invalid padding"},
      {"Zm9v=", "Invalid padding"},
      {"=", "Invalid padding"},
      {"====", "Invalid padding"},
  };
  for (const auto& [input, error] : kCases) EXPECT_TRUE(failsWith(base64Decode(input), error)) << input;
}

TEST(Base64Decode, LongInputDecodesWhole) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "Zm9vYmFy";
  const auto bytes = base64Decode(text + "Zg==");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  ASSERT_EQ(bytes->size(), 600'001u);
  EXPECT_EQ(bytes->back(), 'f');
  EXPECT_EQ((*bytes)[599'999], 'r');
}

}  // namespace
}  // namespace palumeno
