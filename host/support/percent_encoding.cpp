#include "support/percent_encoding.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "support/ascii.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The well-formed multibyte sequences of UTF-8, by lead byte: how many continuation bytes follow
// and the range the first of them must fall in. The narrowed ranges are what exclude overlong
// forms, surrogates and code points above U+10FFFF; later continuations are always 80..BF.
struct LeadRange {
  std::uint8_t low;
  std::uint8_t high;
  std::size_t continuations;
  std::uint8_t firstLow;
  std::uint8_t firstHigh;
};

constexpr LeadRange kLeadRanges[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

const LeadRange* leadRangeOf(std::uint8_t byte) {
  auto it = std::ranges::find_if(kLeadRanges, [&](const LeadRange& r) { return byte >= r.low && byte <= r.high; });
  return it == std::end(kLeadRanges) ? nullptr : it;
}

// The sequence at the start of the bytes: its length when well-formed, else the length of its
// maximal subpart (at least 1), which becomes one U+FFFD.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence sequenceAt(std::string_view bytes) {
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  if (lead < 0x80) return {1, true};
  const LeadRange* range = leadRangeOf(lead);
  if (range == nullptr) return {1, false};
  for (std::size_t i = 1; i <= range->continuations; ++i) {
    const std::uint8_t low = i == 1 ? range->firstLow : 0x80;
    const std::uint8_t high = i == 1 ? range->firstHigh : 0xBF;
    if (i >= bytes.size()) return {i, false};
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte < low || byte > high) return {i, false};
  }
  return {range->continuations + 1, true};
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexDigitValue(text[i + 1]);
      const int low = hexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

std::string utf8Lossy(std::string_view bytes) {
  // Text is nearly always valid already: well-formed runs are copied whole, not one sequence at a time.
  std::string text;
  text.reserve(bytes.size());
  std::size_t runStart = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Sequence sequence = sequenceAt(bytes.substr(at));
    if (!sequence.valid) {
      text.append(bytes.substr(runStart, at - runStart)).append(kReplacement);
      runStart = at + sequence.length;
    }
    at += sequence.length;
  }
  text.append(bytes.substr(runStart));
  return text;
}

}  // namespace palumeno
