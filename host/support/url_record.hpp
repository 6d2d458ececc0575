#pragma once
// A URL while it is parsed, and the special schemes that decide how it is parsed.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/url.hpp"
#include "support/url_text.hpp"

namespace palumeno::url_internal {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> defaultPort;
};

constexpr SpecialScheme kSpecialSchemes[] = {
    {"ftp", 21}, {"file", std::nullopt}, {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443},
};

inline const SpecialScheme* specialScheme(std::string_view scheme) {
  const auto* it = std::ranges::find(kSpecialSchemes, scheme, &SpecialScheme::name);
  return it == std::end(kSpecialSchemes) ? nullptr : it;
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

// Runs the parser over prepared input (no tabs or newlines, well-formed UTF-8) against an optional base.
std::optional<Record> parseRecord(std::string input, const Record* base);

}  // namespace palumeno::url_internal
