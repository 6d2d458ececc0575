#pragma once
// Cutting one fuzz input into the fields a reader takes. Fields are separated by a plain byte so that seeds
// stay readable and the fuzzer can still move the boundaries.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/http.hpp"

namespace palumeno::fuzz {

// Before and after the first `separator`; everything is "before" when there is none.
inline std::pair<std::string_view, std::string_view> cut(std::string_view in, char separator) {
  auto at = in.find(separator);
  if (at == in.npos) return {in, {}};
  return {in.substr(0, at), in.substr(at + 1)};
}

// Every field between separators, the empty ones too; at most `limit`, the last one keeping the rest.
inline std::vector<std::string> split(std::string_view in, char separator, std::size_t limit = 64) {
  std::vector<std::string> fields;
  while (fields.size() + 1 < limit) {
    auto [field, rest] = cut(in, separator);
    fields.emplace_back(field);
    if (field.size() == in.size()) return fields;
    in = rest;
  }
  fields.emplace_back(in);
  return fields;
}

// The first byte chooses one of `readers`, which gets the rest; an empty input reads nothing.
template <std::size_t N, typename Reader>
int runChosenReader(const Reader (&readers)[N], const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  readers[data[0] % N](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}

inline std::span<const std::uint8_t> bytes(std::string_view in) {
  return {reinterpret_cast<const std::uint8_t*>(in.data()), in.size()};
}

// A request written as text: "METHOD URL", then "Name: value" lines, an empty line and the body. A line
// without ':' is a header with an empty value; one space after the ':' is dropped.
inline HttpRequest httpRequest(std::string_view in) {
  HttpRequest request;
  auto [first, rest] = cut(in, '\n');
  auto [method, url] = cut(first, ' ');
  request.method = method;
  request.url = url;
  while (!rest.empty()) {
    auto [line, after] = cut(rest, '\n');
    rest = after;
    if (line.empty()) break;
    auto [name, value] = cut(line, ':');
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.push_back({std::string(name), std::string(value)});
  }
  request.body = rest;
  return request;
}

}  // namespace palumeno::fuzz
