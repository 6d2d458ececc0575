#include "support/z85.hpp"

#include <array>
#include <limits>

namespace palumeno {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
constexpr std::uint32_t kBase = 85;
static_assert(kAlphabet.size() == kBase);
constexpr std::size_t kBytesPerGroup = 4;
constexpr std::size_t kCharsPerGroup = 5;
constexpr std::uint8_t kNotADigit = 0xFF;

// Character -> digit value, kNotADigit for characters outside the alphabet.
constexpr std::array<std::uint8_t, 256> kDigitOf = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotADigit);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}();

}  // namespace

Result<std::string> z85Encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % kBytesPerGroup != 0) return Error{"Z85 input length is not a multiple of 4"};
  std::string text;
  text.reserve(bytes.size() / kBytesPerGroup * kCharsPerGroup);
  for (std::size_t at = 0; at < bytes.size(); at += kBytesPerGroup) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < kBytesPerGroup; ++i) value = value << 8 | bytes[at + i];
    std::array<char, kCharsPerGroup> group{};
    for (std::size_t i = kCharsPerGroup; i-- > 0; value /= kBase) group[i] = kAlphabet[value % kBase];
    text.append(group.data(), group.size());
  }
  return text;
}

Result<std::vector<std::uint8_t>> z85Decode(std::string_view text) {
  if (text.size() % kCharsPerGroup != 0) return Error{"Z85 text length is not a multiple of 5"};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / kCharsPerGroup * kBytesPerGroup);
  for (std::size_t at = 0; at < text.size(); at += kCharsPerGroup) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < kCharsPerGroup; ++i) {
      const std::uint8_t digit = kDigitOf[static_cast<unsigned char>(text[at + i])];
      if (digit == kNotADigit) return Error{"Z85 text has a character outside the alphabet"};
      value = value * kBase + digit;
    }
    if (value > std::numeric_limits<std::uint32_t>::max()) return Error{"Z85 group exceeds 32 bits"};
    for (std::size_t i = kBytesPerGroup; i-- > 0;) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  return bytes;
}

}  // namespace palumeno
