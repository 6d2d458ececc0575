#pragma once
// Which addresses the link-opening service hands to the desktop: web, mail and phone addresses that start
// with a word character.
#include <memory>
#include <string_view>

namespace palumeno::shell {

// The pattern as pages read it in the refusal.
inline constexpr std::string_view kOpenScopePattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Compiled once; matching is safe from any number of threads at once.
class OpenScope {
 public:
  OpenScope();
  ~OpenScope();
  OpenScope(const OpenScope&) = delete;
  OpenScope& operator=(const OpenScope&) = delete;

  bool admits(std::string_view address) const;

 private:
  struct Compiled;
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace palumeno::shell
