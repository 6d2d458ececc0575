/*
 * Converts between bytes and padded base64 text. Decoding checks the whole text before it produces
 * a byte: countSymbols finds where the padding starts, then the length, the last symbol and the
 * padding are tested in turn, so the conversion loop needs no checks of its own. Encoding cannot
 * be refused and works in groups of three bytes.
 */
#include "support/base64.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace palumeno {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kNotASymbol = 0xFF;
constexpr char kPad = '=';

// The alphabet inverted at compile time: a symbol's byte indexes its 6-bit value, and every other
// byte gives kNotASymbol.
constexpr std::array<std::uint8_t, 256> kValueOf = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(kNotASymbol);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}();

// Bits of the last symbol that a final group of 2 or 3 symbols leaves unused, by symbols in that group.
constexpr std::array<std::uint8_t, 4> kUnusedBits = {0, 0, 0x0F, 0x03};

std::uint8_t valueOf(char c) { return kValueOf[static_cast<unsigned char>(c)]; }

Error invalidSymbol(std::string_view kind, char c, std::size_t at) {
  return Error{std::string(kind) + " " + std::to_string(static_cast<unsigned char>(c)) + ", offset " +
               std::to_string(at) + "."};
}

// The number of symbols before the padding, or the first character that has no place in the text.
Result<std::size_t> countSymbols(std::string_view text) {
  // Without padding, find() gives npos and min() turns that into the full length.
  const std::size_t symbols = std::min(text.find(kPad), text.size());
  for (std::size_t at = 0; at < symbols; ++at) {
    if (valueOf(text[at]) == kNotASymbol) return invalidSymbol("Invalid symbol", text[at], at);
  }
  for (std::size_t at = symbols; at < text.size(); ++at) {
    if (text[at] == kPad) continue;
    if (valueOf(text[at]) == kNotASymbol) return invalidSymbol("Invalid symbol", text[at], at);
    // Blames the first "=", not the symbol after it: "QQ=A" reports byte 61 at offset 2.
    return invalidSymbol("Invalid symbol", kPad, symbols);
  }
  return symbols;
}

}  // namespace

Result<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  const auto counted = countSymbols(text);
  if (!counted) return counted.failure();
  const std::size_t symbols = *counted;
  const std::size_t tail = symbols % 4;
  // A single leftover symbol holds 6 bits, too few for a byte.
  if (tail == 1) return Error{"Invalid input length: " + std::to_string(symbols)};
  // "QQ==" passes, since Q is 16 and its low four bits are zero; in "QR==" R is 17, so one unused
  // bit is set and the text is refused.
  if (tail != 0 && (valueOf(text[symbols - 1]) & kUnusedBits[tail]) != 0) {
    return invalidSymbol("Invalid last symbol", text[symbols - 1], symbols - 1);
  }
  if (text.size() - symbols != (4 - tail) % 4) return Error{"Invalid padding"};

  std::vector<std::uint8_t> bytes;
  bytes.reserve(symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (std::size_t at = 0; at < symbols; ++at) {
    // At most 6 bits are left over from earlier symbols, so the mask drops only bits already
    // written. For "QQ", 16 << 6 | 16 is 1040, and shifting right by 4 gives 65.
    bits = (bits << 6 | valueOf(text[at])) & 0xFFFFFF;
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bitCount));
    }
  }
  return bytes;
}

std::string base64Encode(std::string_view bytes) {
  // Starts out as all padding, so the last group only overwrites its real symbols: one byte left
  // over writes two and keeps "==".
  std::string text((bytes.size() + 2) / 3 * 4, kPad);
  std::size_t out = 0;
  auto byte = [&](std::size_t at) {
    return at < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) : 0u;
  };
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
    const std::size_t symbols = std::min<std::size_t>(bytes.size() - at, 3) + 1;
    for (std::size_t i = 0; i < symbols; ++i) text[out + i] = kAlphabet[(group >> (18 - 6 * i)) & 0x3F];
    out += 4;
  }
  return text;
}

}  // namespace palumeno
