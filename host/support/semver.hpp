#pragma once
// Semantic versions (Semantic Versioning 2.0.0 grammar) and the order the update check offers by.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace palumeno {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> preRelease;  // dot-separated identifiers after "-"
  std::vector<std::string> build;       // dot-separated identifiers after "+"

  // Equal only when every part is written the same, build metadata included.
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
  // Major, minor, patch, then pre-release precedence; only then build metadata: none first,
  // numeric identifiers by value and, at equal value, the longer writing later.
  friend std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b);
};

// The whole text must be one version: no surrounding spaces, no "v" prefix.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

std::string toString(const SemanticVersion& version);

}  // namespace palumeno
