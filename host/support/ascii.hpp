#pragma once
// Character helpers for ASCII text (schemes, header names, hosts, fixed words): the same answer in any locale,
// which the C library's tolower and isalpha do not promise once the program has set one.
#include <string>
#include <string_view>

namespace palumeno {

constexpr bool isAsciiUpper(int c) { return c >= 'A' && c <= 'Z'; }

constexpr char asciiLower(char c) { return isAsciiUpper(c) ? static_cast<char>(c + ('a' - 'A')) : c; }

inline std::string asciiLowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = asciiLower(c);
  return lower;
}

constexpr bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

// The value of a hexadecimal digit (either case), or -1.
constexpr int hexDigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace palumeno
