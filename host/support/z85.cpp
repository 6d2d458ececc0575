#include "support/z85.hpp"

#include <array>
#include <string_view>

namespace palumeno {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
constexpr std::uint32_t kBase = 85;
static_assert(kAlphabet.size() == kBase);
constexpr std::size_t kBytesPerGroup = 4;
constexpr std::size_t kCharsPerGroup = 5;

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

}  // namespace palumeno
