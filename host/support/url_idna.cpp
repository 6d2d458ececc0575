/*
 * Converts a domain to the ASCII form used in URLs. A plain ASCII domain without "xn--" labels is
 * only lower-cased; any other is decoded, mapped through kIdnaRanges and split into labels, after
 * which non-ASCII labels are Punycode-encoded and "xn--" labels are decoded to check them. The
 * mapping has to precede the split, because it can create dots as well as ASCII letters. One bad
 * code point or label refuses the whole domain.
 */
#include "support/url_idna.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "support/url_text.hpp"

namespace palumeno::url_internal {
namespace {

// ---------------------------------------------------------------------------------------------
// Domain to ASCII: the IDNA processing of domains (non-transitional, hyphens unchecked, STD3
// rules off), over a deliberately small mapping table.
//
// Code points the table does not know are refused rather than guessed at, so a domain is never
// sent somewhere other than where a full implementation would send it. The table admits no
// right-to-left letters, joiners or combining marks, which makes the bidirectional, joiner,
// leading-mark and normalisation checks hold trivially for everything it lets through.

enum class Idna : std::uint8_t {
  Valid,    // kept as it is
  Ignored,  // dropped
  Shift,    // becomes the code point plus value
  Fixed,    // becomes value
};

// Both ends are inclusive. `value` is signed because the full-width forms shift downwards, and it
// is unused for Valid and Ignored.
struct IdnaRange {
  char32_t first;
  char32_t last;
  Idna action;
  std::int32_t value = 0;
};

// A code point in a gap is refused: U+00D7 lies between two shifted ranges and belongs to neither.
// Ranges must be added in ascending order.
constexpr IdnaRange kIdnaRanges[] = {
    {0x0000, 0x0040, Idna::Valid},  // ASCII controls and symbols: the URL rules refuse what must be
    {0x0041, 0x005A, Idna::Shift, 0x20},
    {0x005B, 0x007F, Idna::Valid},
    {0x00A0, 0x00A0, Idna::Fixed, ' '},
    {0x00AD, 0x00AD, Idna::Ignored},
    {0x00C0, 0x00D6, Idna::Shift, 0x20},
    {0x00D8, 0x00DE, Idna::Shift, 0x20},
    {0x00DF, 0x00F6, Idna::Valid},  // with sharp s, which non-transitional processing keeps
    {0x00F8, 0x00FF, Idna::Valid},
    {0x034F, 0x034F, Idna::Ignored},
    {0x0386, 0x0386, Idna::Fixed, 0x03AC},
    {0x0388, 0x038A, Idna::Shift, 0x25},
    {0x038C, 0x038C, Idna::Fixed, 0x03CC},
    {0x038E, 0x038F, Idna::Shift, 0x3F},
    {0x0391, 0x03A1, Idna::Shift, 0x20},
    {0x03A3, 0x03AB, Idna::Shift, 0x20},
    {0x03AC, 0x03CE, Idna::Valid},  // with final sigma, kept as for sharp s
    {0x0400, 0x040F, Idna::Shift, 0x50},
    {0x0410, 0x042F, Idna::Shift, 0x20},
    {0x0430, 0x045F, Idna::Valid},
    {0x180B, 0x180D, Idna::Ignored},
    {0x180F, 0x180F, Idna::Ignored},
    {0x2000, 0x200A, Idna::Fixed, ' '},
    {0x200B, 0x200B, Idna::Ignored},
    {0x202F, 0x202F, Idna::Fixed, ' '},
    {0x205F, 0x205F, Idna::Fixed, ' '},
    {0x2060, 0x2060, Idna::Ignored},
    {0x2064, 0x2064, Idna::Ignored},
    {0x2600, 0x27BF, Idna::Valid},  // miscellaneous symbols and dingbats
    {0x3000, 0x3000, Idna::Fixed, ' '},
    {0x3002, 0x3002, Idna::Fixed, '.'},
    {0x3041, 0x3096, Idna::Valid},  // hiragana
    {0x309D, 0x309E, Idna::Valid},
    {0x30A1, 0x30FA, Idna::Valid},  // katakana
    {0x30FC, 0x30FE, Idna::Valid},
    {0x3400, 0x4DBF, Idna::Valid},  // CJK ideographs
    {0x4E00, 0x9FFF, Idna::Valid},
    {0xAC00, 0xD7A3, Idna::Valid},  // Hangul syllables
    {0xFE00, 0xFE0F, Idna::Ignored},
    {0xFEFF, 0xFEFF, Idna::Ignored},
    {0xFF01, 0xFF20, Idna::Shift, -0xFEE0},  // full-width ASCII
    {0xFF21, 0xFF3A, Idna::Shift, -0xFEE0 + 0x20},
    {0xFF3B, 0xFF5E, Idna::Shift, -0xFEE0},
    {0xFF61, 0xFF61, Idna::Fixed, '.'},
    {0x1BCA0, 0x1BCA3, Idna::Ignored},
    {0x1F300, 0x1F64F, Idna::Valid},  // pictographs and emoticons
    {0xE0100, 0xE01EF, Idna::Ignored},
};

constexpr bool sortedAndDisjoint() {
  for (std::size_t i = 0; i < std::size(kIdnaRanges); ++i) {
    if (kIdnaRanges[i].first > kIdnaRanges[i].last) return false;
    // Ends are inclusive, so neighbours that share a boundary value already overlap.
    if (i > 0 && kIdnaRanges[i - 1].last >= kIdnaRanges[i].first) return false;
  }
  return true;
}
static_assert(sortedAndDisjoint(), "the lookup below is a binary search");

// Finds the last range starting at or before `c`; null means that `c` lies before the table or in
// a gap.
const IdnaRange* idnaRangeOf(char32_t c) {
  const auto* it = std::ranges::upper_bound(kIdnaRanges, c, {}, &IdnaRange::first);
  if (it == std::begin(kIdnaRanges)) return nullptr;
  --it;
  return c <= it->last ? it : nullptr;
}

// Stricter than being in the table: code points that mapping would change or drop do not count as
// valid.
bool isIdnaValid(char32_t c) {
  const IdnaRange* range = idnaRangeOf(c);
  return range != nullptr && range->action == Idna::Valid;
}

// The input is well-formed UTF-8 (it has been through utf8Lossy).
std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shifted mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. C3 BC gives 3, then 3 << 6 | 0x3C = 0xFC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += c;
    i += length;
  }
  return out;
}

// Each code point is mapped once, and the result is not looked up again. Ignored ones vanish, so
// the output can be empty even when the input is not.
std::optional<std::u32string> mapDomain(std::u32string_view domain) {
  std::u32string out;
  for (const char32_t c : domain) {
    const IdnaRange* range = idnaRangeOf(c);
    if (range == nullptr) return std::nullopt;
    switch (range->action) {
      case Idna::Valid:
        out += c;
        break;
      case Idna::Ignored:
        break;
      case Idna::Shift:
        out += static_cast<char32_t>(static_cast<std::int32_t>(c) + range->value);
        break;
      case Idna::Fixed:
        out += static_cast<char32_t>(range->value);
        break;
    }
  }
  return out;
}

// Punycode (RFC 3492), with its overflow checks.
constexpr std::uint32_t kBase = 36;
constexpr std::uint32_t kTMin = 1;
constexpr std::uint32_t kTMax = 26;
constexpr std::uint32_t kSkew = 38;
constexpr std::uint32_t kDamp = 700;
constexpr std::uint32_t kInitialBias = 72;
// The first code point past ASCII; ASCII ones are copied literally and not encoded as numbers.
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxUint = std::numeric_limits<std::uint32_t>::max();

// Computes the bias for the next number from the delta just handled. Encoder and decoder must call
// it with the same values, or their digit thresholds drift apart. `points` counts the new code
// point too, so it is never zero.
std::uint32_t adaptBias(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

// Clamps k - bias to 1..26: with bias 72, k = 36 and k = 72 give 1, and k = 108 gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

// Expects d below 36: 0 to 25 are 'a' to 'z', 26 to 35 are '0' to '9'.
char encodeDigit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int decodeDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

// Writes the ASCII characters, a '-' if there were any, then one variable-length number for each
// other code point, in ascending order of code point. "bücher" becomes "bcher-kva"; the "xn--"
// prefix is left to the caller.
std::optional<std::string> punycodeEncode(std::u32string_view input) {
  std::string out;
  for (const char32_t c : input) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const auto basic = static_cast<std::uint32_t>(out.size());
  std::uint32_t handled = basic;
  if (basic > 0) out += '-';
  std::uint32_t n = kInitialN;
  std::uint32_t delta = 0;
  std::uint32_t bias = kInitialBias;
  while (handled < input.size()) {
    // The smallest code point not yet written; the loop condition guarantees that there is one.
    std::uint32_t m = kMaxUint;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    // Tested by division, because the product on the next line could wrap.
    if (m - n > (kMaxUint - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      // Each smaller code point is already in the decoder's output and so is one more position to
      // pass. In "bücher" delta is (0xFC - 0x80) * 6 = 744, and the 'b' makes it 745.
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        // A digit below the threshold ends the number, which is how the decoder finds the end
        // without a separator. 745 is written as the digits 10, 21 and 0: "kva".
        if (q < t) break;
        out += encodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += encodeDigit(q);
      bias = adaptBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    // The next round starts at n + 1 and position 0, one step on from the end of this one.
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycodeDecode(std::string_view input) {
  std::u32string out;
  std::size_t pos = 0;
  // The last '-' is the delimiter, since the literal part may contain hyphens of its own.
  if (const std::size_t delimiter = input.rfind('-'); delimiter != input.npos) {
    for (const char c : input.substr(0, delimiter)) {
      if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(c);
    }
    pos = delimiter + 1;
  }
  std::uint32_t n = kInitialN;
  std::uint32_t bias = kInitialBias;
  std::uint32_t i = 0;
  while (pos < input.size()) {
    const std::uint32_t oldI = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      // The text ended in the middle of a number.
      if (pos >= input.size()) return std::nullopt;
      const int digit = decodeDigit(input[pos++]);
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<std::uint32_t>(digit);
      // This check and the one on `w` below run before the arithmetic that could wrap.
      if (d > (kMaxUint - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > kMaxUint / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() + 1);
    // After an insertion `i` is at least 1, so oldI is 0 only for the first number, matching the
    // encoder's test.
    bias = adaptBias(i - oldI, length, oldI == 0);
    if (i / length > kMaxUint - n) return std::nullopt;
    // `i` holds both code point and position: for "bcher-kva" it is 745 with length 6, so n rises
    // by 124 to 0xFC and the remainder 1 puts "ü" after the 'b'.
    n += i / length;
    i %= length;
    // Surrogates and values past U+10FFFF are not characters, whatever the digits say.
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

bool isAscii(std::u32string_view text) {
  return std::ranges::all_of(text, [](char32_t c) { return c < 0x80; });
}

// A label already in ASCII form: kept only if it decodes to a label that processing would
// itself have produced.
bool isValidAceLabel(std::u32string_view label) {
  if (!isAscii(label)) return false;
  // Skips the four characters of "xn--", which the caller has already matched.
  const std::string ace(label.begin() + 4, label.end());
  const auto decoded = punycodeDecode(ace);
  // A label that decodes to nothing or to ASCII alone never needed the prefix: "xn--abc-" decodes
  // to "abc" and is refused.
  if (!decoded || decoded->empty() || isAscii(*decoded)) return false;
  return std::ranges::all_of(*decoded, isIdnaValid);
}

// Looks at the text before any mapping, so the prefix has to match in either case.
bool hasAceLabel(std::string_view domain) {
  return std::ranges::any_of(split(domain, '.'),
                             [](std::string_view label) { return startsWithIgnoringCase(label, "xn--"); });
}

}  // namespace

std::optional<std::string> domainToAscii(std::string_view domain) {
  std::string out;
  // For such a domain the table would change nothing but the capitals, so the short path gives the
  // same result.
  if (std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      !hasAceLabel(domain)) {
    std::ranges::transform(domain, std::back_inserter(out), asciiLower);
  } else {
    const auto mapped = mapDomain(decodeUtf8(domain));
    if (!mapped) return std::nullopt;
    // Testing `out` for emptiness instead would lose the dot after an empty first label.
    bool first = true;
    for (const auto label : split(std::u32string_view(*mapped), U'.')) {
      if (!first) out += '.';
      first = false;
      // Lower case is enough here, since mapping has already turned capitals and full-width
      // letters into small ASCII ones.
      if (label.starts_with(U"xn--")) {
        if (!isValidAceLabel(label)) return std::nullopt;
        std::ranges::transform(label, std::back_inserter(out), [](char32_t c) { return static_cast<char>(c); });
      } else if (isAscii(label)) {
        std::ranges::transform(label, std::back_inserter(out), [](char32_t c) { return static_cast<char>(c); });
      } else {
        const auto encoded = punycodeEncode(label);
        if (!encoded) return std::nullopt;
        out += "xn--" + *encoded;
      }
    }
  }
  // Reached by an empty domain and by one made up of ignored code points, such as a lone U+00AD.
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace palumeno::url_internal
