#include "support/glob.hpp"

#include <cstddef>
#include <optional>

namespace palumeno {
namespace {

struct Char {
  char32_t code;
  std::size_t size;
};

struct Utf8Form {
  unsigned char mask, lead;
  std::size_t size;
  char32_t min;
};

constexpr Utf8Form kUtf8Forms[] = {
    {0x80, 0x00, 1, 0x0},
    {0xE0, 0xC0, 2, 0x80},
    {0xF0, 0xE0, 3, 0x800},
    {0xF8, 0xF0, 4, 0x10000},
};

// A byte that starts no valid sequence gets a number above every code point, so it equals only the same
// stray byte and falls in no range whose ends are valid characters.
Char strayByte(unsigned char byte) { return {char32_t{0x110000} + byte, 1}; }

Char decodeAt(std::string_view s, std::size_t at) {
  const auto lead = static_cast<unsigned char>(s[at]);
  for (const Utf8Form& form : kUtf8Forms) {
    if ((lead & form.mask) != form.lead) continue;
    if (s.size() - at < form.size) return strayByte(lead);
    char32_t code = lead & static_cast<unsigned char>(~form.mask);
    for (std::size_t i = 1; i < form.size; ++i) {
      const auto next = static_cast<unsigned char>(s[at + i]);
      if ((next & 0xC0) != 0x80) return strayByte(lead);
      code = code << 6 | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < form.min || code > 0x10FFFF || surrogate) return strayByte(lead);
    return {code, form.size};
  }
  return strayByte(lead);
}

// One literal character of a pattern at `p`, after a `\` escape if there is one; `next` is where the
// pattern goes on.
struct Literal {
  char32_t code;
  std::size_t next;
};

Literal literalAt(std::string_view pattern, std::size_t p) {
  if (pattern[p] == '\\' && p + 1 < pattern.size()) ++p;
  const Char c = decodeAt(pattern, p);
  return {c.code, p + c.size};
}

struct TokenMatch {
  bool matches;
  std::size_t next;
};

// The class whose `[` stands just before `p`, tried on `c`; nullopt when no `]` closes it.
std::optional<TokenMatch> matchClass(std::string_view pattern, std::size_t p, char32_t c) {
  const bool negated = p < pattern.size() && (pattern[p] == '!' || pattern[p] == '^');
  if (negated) ++p;
  const std::size_t first = p;
  bool found = false;
  while (p < pattern.size()) {
    if (pattern[p] == ']' && p != first) return TokenMatch{found != negated, p + 1};
    const Literal low = literalAt(pattern, p);
    p = low.next;
    const bool range = p + 1 < pattern.size() && pattern[p] == '-' && pattern[p + 1] != ']';
    if (!range) {
      found = found || c == low.code;
      continue;
    }
    const Literal high = literalAt(pattern, p + 1);
    p = high.next;
    found = found || (low.code <= c && c <= high.code);
  }
  return std::nullopt;
}

// Whether the one-character token at `p` (anything but `*`) matches `c`.
TokenMatch matchToken(std::string_view pattern, std::size_t p, char32_t c) {
  if (pattern[p] == '?') return {true, p + 1};
  if (pattern[p] == '[') {
    if (auto cls = matchClass(pattern, p + 1, c)) return *cls;
  }
  const Literal literal = literalAt(pattern, p);
  return {literal.code == c, literal.next};
}

}  // namespace

bool globMatch(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  // Every token but `*` takes exactly one character, so only the latest `*` ever needs to give back:
  // where the pattern resumes after it, and where the text stands after the run it has taken so far.
  std::optional<std::size_t> resumeAt;
  std::size_t starEnd = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      resumeAt = ++p;
      starEnd = t;
      continue;
    }
    const Char c = decodeAt(text, t);
    if (p < pattern.size()) {
      const TokenMatch token = matchToken(pattern, p, c.code);
      if (token.matches) {
        p = token.next;
        t += c.size;
        continue;
      }
    }
    if (!resumeAt) return false;
    starEnd += decodeAt(text, starEnd).size;
    p = *resumeAt;
    t = starEnd;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace palumeno
