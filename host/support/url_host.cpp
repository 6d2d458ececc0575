/*
 * Validates the host of a URL and writes it in its one serialised form. parseHost picks the path:
 * brackets lead to the IPv6 parser, a non-special scheme to an escaped opaque host, and everything
 * else to percent-decoding and domainToAscii. Only the resulting ASCII domain is tested for a
 * numeric last label, and then it must parse as IPv4 or the host is refused. Failure is nullopt
 * throughout, without a reason.
 */
#include "support/url_host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "support/percent_encoding.hpp"
#include "support/url_idna.hpp"
#include "support/url_text.hpp"

namespace palumeno::url_internal {
namespace {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------
// IPv4

// Larger than any address part can be; values saturate here so that long digit strings
// cannot overflow and are still refused.
constexpr std::uint64_t kIpv4Saturated = std::uint64_t{1} << 40;

// One dot-separated part: decimal, "0x" hexadecimal or "0"-prefixed octal.
std::optional<std::uint64_t> parseIpv4Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" passes with no digits left and counts as 0.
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
    // Capping at 2^40 keeps the next multiplication by at most 16 within 64 bits, and the capped
    // value still exceeds the largest limit in parseIpv4, 2^32.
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
  // With n parts the last has 5 - n bytes to fill: below 256 for four parts, below 2^32 for one.
  if (numbers.back() >= std::uint64_t{1} << (8 * (5 - numbers.size()))) return std::nullopt;
  std::uint64_t address = numbers.back();
  // For "1.65535" this adds 1 << 24 to 65535, giving 16842751.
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

// Fills `address` from the left while `pieceIndex` counts the pieces. A "::" takes one piece
// itself, and `compress` remembers the index after it, so that the pieces that follow can be moved
// to the end once their number is known.
std::optional<Ipv6> parseIpv6(std::string_view text) {
  Ipv6 address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end gives kEof, so the lookahead below needs no bounds checks.
  auto at = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : kEof; };

  if (at(0) == ':') {
    if (at(1) != ':') return std::nullopt;
    pointer = 2;
    compress = ++pieceIndex;
  }
  while (at(pointer) != kEof) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(pointer) == ':') {
      // The colon after a piece is consumed further down, so one seen here completes a "::", and
      // only one of those is allowed.
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Stops after four digits; a fifth is neither ':' nor the end and is refused below.
    while (length < 4 && digitValue(at(pointer)) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(digitValue(at(pointer)));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal; go back and read them again as decimal.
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
          // A value of 0 followed by another digit means a leading zero: "0" passes, "01" does
          // not.
          if (ipv4Piece == 0u) return std::nullopt;  // no leading zeros
          ipv4Piece = ipv4Piece.value_or(0) * 10 + number;
          if (*ipv4Piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimal parts share a piece: 192 and 168 become 0xC0 * 0x100 + 0xA8 = 0xC0A8.
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + *ipv4Piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single colon at the end is refused, as in "1:", while "1::" continues with its second
      // colon.
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[pieceIndex++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Move the pieces after "::" to the end; the zeros they leave are what "::" stands for.
    std::size_t swaps = pieceIndex - *compress;
    // In "1::2" `compress` is 2 and one piece follows it, so address[2] is swapped with
    // address[7], giving 1:0:0:0:0:0:0:2.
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
  // Starting at 1 leaves a single zero piece written out, and the strict comparison below keeps
  // the first of equally long runs.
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
      // The piece before the run has already written one colon, so only a run at the very start
      // needs both.
      if (i == *compress) out += i == 0 ? "::" : ":";
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (address[i] >> shift) & 0xF;
      // Drops leading zeros but keeps the last digit: 0x00AB gives "ab" and 0 gives "0".
      if (leading && nibble == 0 && shift > 0) continue;
      leading = false;
      out += kHex[nibble];
    }
    if (i != 7) out += ':';
  }
  return out + "]";
}

// ---------------------------------------------------------------------------------------------
// Hosts

constexpr std::string_view kForbiddenHostCodePoints = "\0\t\n\r #/:<>?@[\\]^|"sv;

// The set begins with a NUL, which the "sv" literal keeps; built from a plain C string it would be
// empty.
bool isForbiddenHostCodePoint(char c) { return kForbiddenHostCodePoints.find(c) != std::string_view::npos; }

bool isForbiddenDomainCodePoint(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

}  // namespace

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
    // An empty opaque host is returned as an empty string, while an empty domain fails in
    // domainToAscii.
    return out;
  }
  auto ascii = domainToAscii(utf8Lossy(percentDecode(input)));
  // The check runs on the final ASCII form because decoding and mapping can produce forbidden
  // characters: "%2F" decodes to '/', and the full-width U+FF0F maps to it.
  if (!ascii || std::ranges::any_of(*ascii, isForbiddenDomainCodePoint)) return std::nullopt;
  if (!endsInNumber(*ascii)) return ascii;
  const auto address = parseIpv4(*ascii);
  if (!address) return std::nullopt;
  return serializeIpv4(*address);
}

}  // namespace palumeno::url_internal
