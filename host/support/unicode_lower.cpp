/*
 * Lower-cases UTF-8 text by Unicode rules that do not depend on a language. The text is first
 * decoded to code points as a whole, because a capital sigma needs its neighbours on both sides.
 * Each code point then goes through the ASCII shortcut, the sigma rule or a binary search in the
 * included mapping table, and is appended as UTF-8. Ill-formed input never fails; it comes out as
 * U+FFFD.
 */
#include "support/unicode_lower.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "support/utf8.hpp"

namespace palumeno {
namespace {

// One code point and up to three that replace it; unused places in `to` hold 0.
struct LowerMapping {
  char32_t from;
  char32_t to[3];
};
struct CodePointRange {
  char32_t first, last;
};

#include "support/unicode_lower_table.inc"

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kCapitalSigma = 0x03A3, kSmallSigma = 0x03C3, kFinalSigma = 0x03C2;

// The only range that can hold `c` is the last one starting at or before it, which is the one just
// before the upper bound. The ranges must be sorted and must not overlap.
bool inRanges(std::span<const CodePointRange> ranges, char32_t c) {
  auto found = std::upper_bound(ranges.begin(), ranges.end(), c,
                                [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return found != ranges.begin() && c <= std::prev(found)->last;
}

bool caseIgnorable(char32_t c) { return inRanges(kCaseIgnorable, c); }
bool casedLetter(char32_t c) { return inRanges(kCased, c); }

// The text's code points; each maximal ill-formed subsequence becomes one U+FFFD, as ICU's conversion does.
std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> points;
  points.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) {
      points.push_back(lead);
      continue;
    }
    int more;
    char32_t point;
    // Bounds for the next continuation byte. Some leads narrow them for the first one: after 0xE0
    // anything below 0xA0 would be an overlong form.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1, point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2, point = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3, point = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
      // A stray continuation byte or a lead that can start no valid sequence is replaced on its
      // own.
      points.push_back(kReplacement);
      continue;
    }
    bool whole = true;
    for (int i = 0; i < more; ++i) {
      // The offending byte is not consumed, so it is read again as a lead: E2 82 41 gives U+FFFD
      // and then 'A'.
      if (at >= text.size() || byte(at) < low || byte(at) > high) {
        whole = false;
        break;
      }
      point = (point << 6) | (byte(at) & 0x3F);
      // Only the first continuation byte has special bounds.
      low = 0x80, high = 0xBF;
      ++at;
    }
    points.push_back(whole ? point : kReplacement);
  }
  return points;
}

// Final_Sigma (Unicode 3.13): a cased letter before it, and none after it, case-ignorable ones skipped.
bool endsAWord(const std::vector<char32_t>& points, std::size_t at) {
  std::size_t before = at;
  while (before > 0 && caseIgnorable(points[before - 1])) --before;
  if (before == 0 || !casedLetter(points[before - 1])) return false;
  // The search goes both ways from the sigma without counting it, so a sigma standing alone is not
  // final.
  std::size_t after = at + 1;
  while (after < points.size() && caseIgnorable(points[after])) ++after;
  return after == points.size() || !casedLetter(points[after]);
}

}  // namespace

std::string unicodeLowerCase(std::string_view utf8) {
  const std::vector<char32_t> points = decode(utf8);
  std::string lower;
  lower.reserve(utf8.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const char32_t c = points[i];
    if (c < 0x80) {
      lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
      continue;
    }
    // Has to come before the table search, because the result depends on the surrounding text and
    // not on the code point alone.
    if (c == kCapitalSigma) {
      appendUtf8(lower, endsAWord(points, i) ? kFinalSigma : kSmallSigma);
      continue;
    }
    // Relies on kLowerMappings being sorted by `from`; a code point without an entry is kept
    // unchanged.
    auto found = std::lower_bound(std::begin(kLowerMappings), std::end(kLowerMappings), c,
                                  [](const LowerMapping& mapping, char32_t value) { return mapping.from < value; });
    if (found == std::end(kLowerMappings) || found->from != c) {
      appendUtf8(lower, c);
      continue;
    }
    for (char32_t to : found->to)
      if (to) appendUtf8(lower, to);
  }
  return lower;
}

}  // namespace palumeno
