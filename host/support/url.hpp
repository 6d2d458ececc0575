#pragma once
// URLs as the web platform parses them (the WHATWG URL Standard's basic URL parser).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace palumeno {

struct Url {
  std::string scheme;  // lower case, without the ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;      // serialised host (domain, IPv4, [IPv6], opaque); absent for e.g. "mailto:"
  std::optional<std::uint16_t> port;    // absent when none or the scheme's default
  std::string path;                     // serialised path: "/a/b" for hierarchical URLs, the opaque path otherwise
  std::optional<std::string> query;     // without the '?'
  std::optional<std::string> fragment;  // without the '#'

  // The URL serialiser's output.
  std::string href() const;
  // The ASCII serialisation of the origin: "scheme://host[:port]" for special schemes with a
  // tuple origin ("blob:" follows its inner URL), else "null".
  std::string origin() const;
  bool isSpecial() const;
  // True for URLs such as "mailto:a@b" whose path is one opaque string rather than segments:
  // no host, and a path that does not start with '/'.
  bool hasOpaquePath() const;
};

// Parses `input` (leading/trailing C0 controls and spaces stripped, tabs and newlines removed)
// against an optional base; nullopt on failure.
std::optional<Url> parseUrl(std::string_view input, const Url* base = nullptr);

// Parses an absolute URL; on failure, "relative URL without a base" when the input would be a
// reference relative to some base, else "invalid URL".
Result<Url> parseAbsoluteUrl(std::string_view input);

}  // namespace palumeno
