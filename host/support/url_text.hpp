#pragma once
// What the URL parser and its host parser share: character classes, splitting, and the percent-encode sets.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/ascii.hpp"

namespace palumeno::url_internal {

// What reading past the end of the input gives, unlike any byte.
constexpr int kEof = -1;

inline bool isAsciiAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(int c) { return c >= '0' && c <= '9'; }
// The value of c as a digit of any radix up to 16, or -1.
constexpr int digitValue(int c) { return hexDigitValue(c); }

inline bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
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

inline bool isEscaped(unsigned char c, EncodeSet set) {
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

inline void appendEncoded(std::string& out, char byte, EncodeSet set) {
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

}  // namespace palumeno::url_internal
