#include "support/url.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "support/ascii.hpp"
#include "support/percent_encoding.hpp"

namespace palumeno {
namespace {

using namespace std::string_view_literals;

constexpr int kEof = -1;

bool isAsciiAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
// The value of c as a digit of any radix up to 16, or -1.
constexpr int digitValue(int c) { return hexDigitValue(c); }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix, {}, asciiLower, asciiLower);
}

template <typename Char>
std::vector<std::basic_string_view<Char>> split(std::basic_string_view<Char> text, Char separator) {
  std::vector<std::basic_string_view<Char>> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    if (end == text.npos) return parts;
    start = end + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Percent-encoding. Input is UTF-8 and every byte above 0x7E is escaped in every set, so
// escaping byte by byte gives the same text as escaping each code point's UTF-8 bytes.

enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool isEscaped(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  std::string_view escaped;
  switch (set) {
    case EncodeSet::C0Control:
      return false;
    case EncodeSet::Fragment:
      escaped = " \"<>`";
      break;
    case EncodeSet::Query:
      escaped = " \"#<>";
      break;
    case EncodeSet::SpecialQuery:
      escaped = " \"#<>'";
      break;
    case EncodeSet::Path:
      escaped = " \"#<>?`{}";
      break;
    case EncodeSet::Userinfo:
      escaped = " \"#<>?`{}/:;=@[\\]^|";
      break;
  }
  return escaped.find(static_cast<char>(c)) != escaped.npos;
}

void appendEncoded(std::string& out, char byte, EncodeSet set) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  const auto c = static_cast<unsigned char>(byte);
  if (!isEscaped(c, set)) {
    out += byte;
    return;
  }
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0xF];
}

// ---------------------------------------------------------------------------------------------
// Schemes

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> defaultPort;
};

constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

const SpecialScheme* specialScheme(std::string_view scheme) {
  const auto* it = std::ranges::find(kSpecialSchemes, scheme, &SpecialScheme::name);
  return it == std::end(kSpecialSchemes) ? nullptr : it;
}

// ---------------------------------------------------------------------------------------------
// IPv4

// Larger than any address part can be; values saturate here so that long digit strings
// cannot overflow and are still refused.
constexpr std::uint64_t kIpv4Saturated = std::uint64_t{1} << 40;

// One dot-separated part: decimal, "0x" hexadecimal or "0"-prefixed octal.
std::optional<std::uint64_t> parseIpv4Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    radix = 16;
  } else if (text.size() >= 2 && text[0] == '0') {
    text.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = digitValue(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit), kIpv4Saturated);
  }
  return value;
}

// Whether a domain must be read as an IPv4 address: its last label (a trailing dot aside) is
// a number in any of the forms above.
bool endsInNumber(std::string_view domain) {
  auto parts = split(domain, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::ranges::all_of(last, isAsciiDigit)) return true;
  return parseIpv4Number(last).has_value();
}

std::optional<std::uint32_t> parseIpv4(std::string_view text) {
  auto parts = split(text, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parseIpv4Number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every part but the last is one byte; the last fills the bytes that remain ("1.65535" is 1.0.255.255).
  if (std::any_of(numbers.begin(), numbers.end() - 1, [](std::uint64_t n) { return n > 255; })) return std::nullopt;
  if (numbers.back() >= std::uint64_t{1} << (8 * (5 - numbers.size()))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serializeIpv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// IPv6

using Ipv6 = std::array<std::uint16_t, 8>;

std::optional<Ipv6> parseIpv6(std::string_view text) {
  Ipv6 address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : kEof; };

  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    pointer = 2;
    compress = ++pieceIndex;
  }
  while (at(pointer) != kEof) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && digitValue(at(pointer)) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(digitValue(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      pointer -= length;
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (at(pointer) != kEof) {
        std::optional<unsigned> ipv4Piece;
        if (numbersSeen > 0) {
          if (at(pointer) != '.' || numbersSeen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!isAsciiDigit(at(pointer))) return std::nullopt;
        while (isAsciiDigit(at(pointer))) {
          const auto number = static_cast<unsigned>(at(pointer) - '0');
          if (ipv4Piece == 0u) return std::nullopt;  // no leading zeros
          ipv4Piece = ipv4Piece.value_or(0) * 10 + number;
          if (*ipv4Piece > 255) return std::nullopt;
          ++pointer;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + *ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[pieceIndex++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Move the pieces after "::" to the end; the zeros they leave are what "::" stands for.
    std::size_t swaps = pieceIndex - *compress;
    for (pieceIndex = 7; pieceIndex != 0 && swaps > 0; --pieceIndex, --swaps) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serializeIpv6(const Ipv6& address) {
  // "::" replaces the first longest run of two or more zero pieces.
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end == i ? i + 1 : end;
  }
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i >= *compress && i < *compress + longest) {
      if (i == *compress) out += i == 0 ? "::" : ":";
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (address[i] >> shift) & 0xF;
      if (leading && nibble == 0 && shift > 0) continue;
      leading = false;
      out += kHex[nibble];
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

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

struct IdnaRange {
  char32_t first;
  char32_t last;
  Idna action;
  std::int32_t value = 0;
};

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
    if (i > 0 && kIdnaRanges[i - 1].last >= kIdnaRanges[i].first) return false;
  }
  return true;
}
static_assert(sortedAndDisjoint(), "the lookup below is a binary search");

const IdnaRange* idnaRangeOf(char32_t c) {
  const auto* it = std::ranges::upper_bound(kIdnaRanges, c, {}, &IdnaRange::first);
  if (it == std::begin(kIdnaRanges)) return nullptr;
  --it;
  return c <= it->last ? it : nullptr;
}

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
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += c;
    i += length;
  }
  return out;
}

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
constexpr std::uint32_t kInitialN = 0x80;
constexpr std::uint32_t kMaxUint = std::numeric_limits<std::uint32_t>::max();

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

std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char encodeDigit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

int decodeDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0' + 26;
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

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
    std::uint32_t m = kMaxUint;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    if (m - n > (kMaxUint - delta) / (handled + 1)) return std::nullopt;
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      if (c < n && ++delta == 0) return std::nullopt;
      if (c != n) continue;
      std::uint32_t q = delta;
      for (std::uint32_t k = kBase;; k += kBase) {
        const std::uint32_t t = threshold(k, bias);
        if (q < t) break;
        out += encodeDigit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += encodeDigit(q);
      bias = adaptBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

std::optional<std::u32string> punycodeDecode(std::string_view input) {
  std::u32string out;
  std::size_t pos = 0;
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
      if (pos >= input.size()) return std::nullopt;
      const int digit = decodeDigit(input[pos++]);
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<std::uint32_t>(digit);
      if (d > (kMaxUint - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = threshold(k, bias);
      if (d < t) break;
      if (w > kMaxUint / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto length = static_cast<std::uint32_t>(out.size() + 1);
    bias = adaptBias(i - oldI, length, oldI == 0);
    if (i / length > kMaxUint - n) return std::nullopt;
    n += i / length;
    i %= length;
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
  const std::string ace(label.begin() + 4, label.end());
  const auto decoded = punycodeDecode(ace);
  if (!decoded || decoded->empty() || isAscii(*decoded)) return false;
  return std::ranges::all_of(*decoded, isIdnaValid);
}

bool hasAceLabel(std::string_view domain) {
  return std::ranges::any_of(split(domain, '.'),
                             [](std::string_view label) { return startsWithIgnoringCase(label, "xn--"); });
}

std::optional<std::string> domainToAscii(std::string_view domain) {
  std::string out;
  if (std::ranges::all_of(domain, [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      !hasAceLabel(domain)) {
    std::ranges::transform(domain, std::back_inserter(out), asciiLower);
  } else {
    const auto mapped = mapDomain(decodeUtf8(domain));
    if (!mapped) return std::nullopt;
    bool first = true;
    for (const auto label : split(std::u32string_view(*mapped), U'.')) {
      if (!first) out += '.';
      first = false;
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
  if (out.empty()) return std::nullopt;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Hosts

constexpr std::string_view kForbiddenHostCodePoints = "\0\t\n\r #/:<>?@[\\]^|"sv;

bool isForbiddenHostCodePoint(char c) { return kForbiddenHostCodePoints.find(c) != std::string_view::npos; }

bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

std::optional<std::string> parseHost(std::string_view input, bool special) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    const auto address = parseIpv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serializeIpv6(*address);
  }
  if (!special) {
    // An opaque host: kept as written, C0 controls and non-ASCII escaped.
    if (std::ranges::any_of(input, isForbiddenHostCodePoint)) return std::nullopt;
    std::string out;
    for (const char c : input) appendEncoded(out, c, EncodeSet::C0Control);
    return out;
  }
  const auto ascii = domainToAscii(utf8Lossy(percentDecode(input)));
  if (!ascii || std::ranges::any_of(*ascii, isForbiddenDomainCodePoint)) return std::nullopt;
  if (!endsInNumber(*ascii)) return ascii;
  const auto address = parseIpv4(*ascii);
  if (!address) return std::nullopt;
  return serializeIpv4(*address);
}

// ---------------------------------------------------------------------------------------------
// The parser

// "C:" or "C|"; "normalized" allows only the colon.
bool isWindowsDriveLetter(std::string_view text, bool normalized = false) {
  return text.size() == 2 && isAsciiAlpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
}

bool startsWithWindowsDriveLetter(std::string_view text) {
  return text.size() >= 2 && isWindowsDriveLetter(text.substr(0, 2)) &&
         (text.size() == 2 || "/\\?#"sv.find(text[2]) != std::string_view::npos);
}

bool isSingleDotSegment(std::string_view segment) {
  return segment == "." || (segment.size() == 3 && startsWithIgnoringCase(segment, "%2e"));
}

bool isDoubleDotSegment(std::string_view segment) {
  for (const auto form : {"..", ".%2e", "%2e.", "%2e%2e"}) {
    const std::string_view candidate = form;
    if (segment.size() == candidate.size() && startsWithIgnoringCase(segment, candidate)) return true;
  }
  return false;
}

// A URL while it is parsed: the path as segments, or as one opaque string.
struct Record {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;
  std::optional<std::string> opaquePath;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool special() const { return specialScheme(scheme) != nullptr; }

  static Record from(const Url& url) {
    Record record{url.scheme, url.username, url.password, url.host, url.port, {}, {}, url.query, url.fragment};
    if (url.hasOpaquePath()) {
      record.opaquePath = url.path;
    } else if (!url.path.empty()) {
      for (const auto segment : split(std::string_view(url.path).substr(1), '/')) record.path.emplace_back(segment);
    }
    return record;
  }

  Url toUrl() && {
    Url url{std::move(scheme), std::move(username), std::move(password), std::move(host), port, {},
            std::move(query),  std::move(fragment)};
    if (opaquePath) {
      url.path = std::move(*opaquePath);
    } else {
      for (const auto& segment : path) url.path += "/" + segment;
    }
    return url;
  }
};

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

class Parser {
 public:
  Parser(std::string input, const Record* base) : input_(std::move(input)), base_(base) {}

  std::optional<Record> run() {
    const auto end = static_cast<std::ptrdiff_t>(input_.size());
    for (pointer_ = 0;; ++pointer_) {
      if (!step(at(pointer_))) return std::nullopt;
      if (pointer_ >= end) return std::move(url_);
    }
  }

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(input_.size())
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(i)])
               : kEof;
  }
  // The input from the pointer on.
  std::string_view rest() const {
    return std::string_view(input_).substr(static_cast<std::size_t>(std::max<std::ptrdiff_t>(pointer_, 0)));
  }
  bool nextIs(char c) const { return at(pointer_ + 1) == c; }
  bool isSlash(int c) const { return c == '/' || (url_.special() && c == '\\'); }
  bool endsAuthority(int c) const { return c == kEof || isSlash(c) || c == '?' || c == '#'; }
  bool baseIsFile() const { return base_ != nullptr && base_->scheme == "file"; }

  void startQuery() {
    url_.query = "";
    state_ = State::Query;
  }
  void startFragment() {
    url_.fragment = "";
    state_ = State::Fragment;
  }
  // Go on in another state from the same code point.
  void reconsumeIn(State state) {
    state_ = state;
    --pointer_;
  }

  void shortenPath() {
    if (url_.scheme == "file" && url_.path.size() == 1 && isWindowsDriveLetter(url_.path[0], true)) return;
    if (!url_.path.empty()) url_.path.pop_back();
  }

  bool step(int c) {
    switch (state_) {
      case State::SchemeStart:
        return schemeStart(c);
      case State::Scheme:
        return scheme(c);
      case State::NoScheme:
        return noScheme(c);
      case State::SpecialRelativeOrAuthority:
        if (c == '/' && nextIs('/')) {
          state_ = State::SpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          reconsumeIn(State::Relative);
        }
        return true;
      case State::PathOrAuthority:
        if (c == '/') {
          state_ = State::Authority;
        } else {
          reconsumeIn(State::Path);
        }
        return true;
      case State::Relative:
        return relative(c);
      case State::RelativeSlash:
        return relativeSlash(c);
      case State::SpecialAuthoritySlashes:
        state_ = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && nextIs('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        return true;
      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') reconsumeIn(State::Authority);
        return true;
      case State::Authority:
        return authority(c);
      case State::Host:
        return host(c);
      case State::Port:
        return port(c);
      case State::File:
        return file(c);
      case State::FileSlash:
        return fileSlash(c);
      case State::FileHost:
        return fileHost(c);
      case State::PathStart:
        return pathStart(c);
      case State::Path:
        return path(c);
      case State::OpaquePath:
        if (c == '?') {
          startQuery();
        } else if (c == '#') {
          startFragment();
        } else if (c != kEof) {
          appendEncoded(*url_.opaquePath, static_cast<char>(c), EncodeSet::C0Control);
        }
        return true;
      case State::Query:
        if (c == '#') {
          startFragment();
        } else if (c != kEof) {
          appendEncoded(*url_.query, static_cast<char>(c), url_.special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        return true;
      case State::Fragment:
        if (c != kEof) appendEncoded(*url_.fragment, static_cast<char>(c), EncodeSet::Fragment);
        return true;
    }
    return false;
  }

  bool schemeStart(int c) {
    if (isAsciiAlpha(c)) {
      buffer_ += asciiLower(c);
      state_ = State::Scheme;
    } else {
      reconsumeIn(State::NoScheme);
    }
    return true;
  }

  bool scheme(int c) {
    if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += asciiLower(c);
      return true;
    }
    if (c != ':') {
      // Not a scheme after all: read the whole input again as relative.
      buffer_.clear();
      state_ = State::NoScheme;
      pointer_ = -1;
      return true;
    }
    url_.scheme = std::exchange(buffer_, {});
    if (url_.scheme == "file") {
      state_ = State::File;
    } else if (url_.special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::SpecialRelativeOrAuthority;
    } else if (url_.special()) {
      state_ = State::SpecialAuthoritySlashes;
    } else if (nextIs('/')) {
      state_ = State::PathOrAuthority;
      ++pointer_;
    } else {
      url_.opaquePath = "";
      state_ = State::OpaquePath;
    }
    return true;
  }

  bool noScheme(int c) {
    if (base_ == nullptr || (base_->opaquePath && c != '#')) return false;
    if (base_->opaquePath) {
      url_.scheme = base_->scheme;
      url_.opaquePath = base_->opaquePath;
      url_.query = base_->query;
      startFragment();
    } else {
      reconsumeIn(baseIsFile() ? State::File : State::Relative);
    }
    return true;
  }

  void copyBaseAuthority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  bool relative(int c) {
    url_.scheme = base_->scheme;
    if (isSlash(c)) {
      state_ = State::RelativeSlash;
      return true;
    }
    copyBaseAuthority();
    continueFromBasePath(c);
    return true;
  }

  // A reference with no slash at the start keeps the base's path and query until it replaces them.
  void continueFromBasePath(int c) {
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      url_.query.reset();
      // In a file URL a drive letter starts a path of its own rather than one relative to the base.
      if (url_.scheme == "file" && startsWithWindowsDriveLetter(rest())) {
        url_.path.clear();
      } else {
        shortenPath();
      }
      reconsumeIn(State::Path);
    }
  }

  bool relativeSlash(int c) {
    if (url_.special() && (c == '/' || c == '\\')) {
      state_ = State::SpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::Authority;
    } else {
      copyBaseAuthority();
      reconsumeIn(State::Path);
    }
    return true;
  }

  bool authority(int c) {
    if (c == '@') {
      // Only the last '@' ends the credentials; earlier ones are part of them.
      if (atSignSeen_) buffer_.insert(0, "%40");
      atSignSeen_ = true;
      for (const char byte : buffer_) {
        if (byte == ':' && !passwordTokenSeen_) {
          passwordTokenSeen_ = true;
          continue;
        }
        appendEncoded(passwordTokenSeen_ ? url_.password : url_.username, byte, EncodeSet::Userinfo);
      }
      buffer_.clear();
    } else if (endsAuthority(c)) {
      if (atSignSeen_ && buffer_.empty()) return false;
      // Read what followed the credentials again, as the host.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::Host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return true;
  }

  bool setHost(State next) {
    auto parsed = parseHost(buffer_, url_.special());
    if (!parsed) return false;
    url_.host = std::move(parsed);
    buffer_.clear();
    state_ = next;
    return true;
  }

  bool host(int c) {
    if (c == ':' && !insideBrackets_) {
      return !buffer_.empty() && setHost(State::Port);
    }
    if (endsAuthority(c)) {
      --pointer_;
      if (url_.special() && buffer_.empty()) return false;
      return setHost(State::PathStart);
    }
    if (c == '[') insideBrackets_ = true;
    if (c == ']') insideBrackets_ = false;
    buffer_ += static_cast<char>(c);
    return true;
  }

  bool port(int c) {
    if (isAsciiDigit(c)) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    if (!endsAuthority(c)) return false;
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (const char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        if (value > 0xFFFF) return false;
      }
      const auto* special = specialScheme(url_.scheme);
      if (special != nullptr && special->defaultPort == value) {
        url_.port.reset();
      } else {
        url_.port = static_cast<std::uint16_t>(value);
      }
      buffer_.clear();
    }
    reconsumeIn(State::PathStart);
    return true;
  }

  bool file(int c) {
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::FileSlash;
    } else if (baseIsFile()) {
      url_.host = base_->host;
      continueFromBasePath(c);
    } else {
      reconsumeIn(State::Path);
    }
    return true;
  }

  bool fileSlash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::FileHost;
      return true;
    }
    if (baseIsFile()) {
      url_.host = base_->host;
      // "/path" against a base on drive C: stays on drive C:.
      if (!startsWithWindowsDriveLetter(rest()) && !base_->path.empty() && isWindowsDriveLetter(base_->path[0], true)) {
        url_.path.push_back(base_->path[0]);
      }
    }
    reconsumeIn(State::Path);
    return true;
  }

  bool fileHost(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return true;
    }
    --pointer_;
    if (isWindowsDriveLetter(buffer_)) {
      // "file://C:/" names a drive, not a host: the buffer becomes the first path segment.
      state_ = State::Path;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::PathStart;
    } else {
      if (!setHost(State::PathStart)) return false;
      if (url_.host == "localhost") url_.host = "";
    }
    return true;
  }

  bool pathStart(int c) {
    if (url_.special()) {
      state_ = State::Path;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      startQuery();
    } else if (c == '#') {
      startFragment();
    } else if (c != kEof) {
      state_ = State::Path;
      if (c != '/') --pointer_;
    }
    return true;
  }

  bool path(int c) {
    const bool slash = isSlash(c);
    if (c != kEof && !slash && c != '?' && c != '#') {
      appendEncoded(buffer_, static_cast<char>(c), EncodeSet::Path);
      return true;
    }
    if (isDoubleDotSegment(buffer_)) {
      shortenPath();
      if (!slash) url_.path.emplace_back();
    } else if (isSingleDotSegment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      if (url_.scheme == "file" && url_.path.empty() && isWindowsDriveLetter(buffer_)) buffer_[1] = ':';
      url_.path.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') startQuery();
    if (c == '#') startFragment();
    return true;
  }

  std::string input_;
  const Record* base_;
  Record url_;
  State state_ = State::SchemeStart;
  std::string buffer_;
  std::ptrdiff_t pointer_ = 0;
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
};

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere, as when
// a URL is copied out of text; ill-formed UTF-8 becomes U+FFFD as a decoder would make it.
std::string prepareInput(std::string_view input) {
  auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && isControlOrSpace(input.front())) input.remove_prefix(1);
  while (!input.empty() && isControlOrSpace(input.back())) input.remove_suffix(1);
  std::string text = utf8Lossy(input);
  std::erase_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  return text;
}

}  // namespace

bool Url::isSpecial() const { return specialScheme(scheme) != nullptr; }

bool Url::hasOpaquePath() const { return !host && !path.starts_with('/'); }

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out.append(":").append(password);
      out += "@";
    }
    out += *host;
    if (port) out.append(":").append(std::to_string(*port));
  } else if (path.starts_with("//")) {
    // Without "/." the first empty segment would read back as an empty host.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    const auto inner = parseUrl(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (!isSpecial() || scheme == "file") return "null";
  std::string out = scheme + "://" + host.value_or("");
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::optional<Url> parseUrl(std::string_view input, const Url* base) {
  std::optional<Record> baseRecord;
  if (base != nullptr) baseRecord = Record::from(*base);
  auto record = Parser(prepareInput(input), baseRecord ? &*baseRecord : nullptr).run();
  if (!record) return std::nullopt;
  return std::move(*record).toUrl();
}

Result<Url> parseAbsoluteUrl(std::string_view input) {
  if (auto url = parseUrl(input)) return *std::move(url);
  static const Url kAnyBase = *parseUrl("https://base.invalid/");
  if (parseUrl(input, &kAnyBase)) return Error{"relative URL without a base"};
  return Error{"invalid URL"};
}

}  // namespace palumeno
