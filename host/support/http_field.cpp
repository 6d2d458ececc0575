/*
 * Builds a new header list from the given pairs, lower-casing names and stopping at the first pair
 * that fails.
 */
#include "support/http_field.hpp"

#include <algorithm>
#include <array>

namespace palumeno {
namespace {

// RFC 9110 token characters besides letters and digits.
constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";

// Indexed by byte value, so every lookup casts to unsigned char first: a plain char may be
// negative.
constexpr std::array<bool, 256> kTokenChar = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = table[c - 'a' + 'A'] = true;
  for (char c : kTokenSymbols) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

bool isHttpFieldName(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) { return kTokenChar[static_cast<unsigned char>(c)]; });
}

bool isHttpFieldValue(std::string_view value) {
  // An empty value passes, as do bytes from 0x80 up.
  return std::ranges::none_of(value, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

Result<HttpHeaders> checkedRequestHeaders(const HttpHeaders& pairs, RepeatedHeader repeated) {
  HttpHeaders headers;
  for (const auto& [name, value] : pairs) {
    if (!isHttpFieldName(name)) return Error{"invalid HTTP header name"};
    if (!isHttpFieldValue(value)) return Error{"failed to parse header value"};
    HttpHeader header{lowerCased(name), value};
    // Stored names are already lower case, so an exact comparison finds repeats in any case: under
    // Replace, "Accept: a" then "ACCEPT: b" leaves one "accept: b" in the first one's place.
    auto same = std::ranges::find(headers, header.name, &HttpHeader::name);
    if (repeated == RepeatedHeader::Replace && same != headers.end()) {
      same->value = std::move(header.value);
    } else {
      headers.push_back(std::move(header));
    }
  }
  return headers;
}

}  // namespace palumeno
