#include "services/shell/open_scope.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

namespace palumeno::shell {
namespace {

// A word character in Unicode's sense (letters, marks, decimal digits, connector punctuation, join controls).
// PCRE2's own \w, even with Unicode properties on, is letters and all numbers plus the underscore: it takes
// "²" and leaves out combining marks and the joiners, so the pattern is compiled with this class in its place.
constexpr std::string_view kWordClass = R"([\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control}])";

std::string compiledPattern() {
  std::string pattern(kOpenScopePattern);
  for (auto at = pattern.find(R"(\w)"); at != std::string::npos; at = pattern.find(R"(\w)", at + kWordClass.size()))
    pattern.replace(at, 2, kWordClass);
  return pattern;
}

}  // namespace

struct OpenScope::Compiled {
  pcre2_code* code = nullptr;
  ~Compiled() { pcre2_code_free(code); }
};

OpenScope::OpenScope() : compiled_(std::make_unique<Compiled>()) {
  std::string pattern = compiledPattern();
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  // "." stops at a line feed and nothing else, whatever the library's build default.
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int error = 0;
  PCRE2_SIZE offset = 0;
  compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                                  &error, &offset, context);
  pcre2_compile_context_free(context);
  // The pattern is the program's own: failing here is a fault of the build, found by the first test run.
  if (!compiled_->code) throw std::logic_error("the open scope's pattern does not compile");
}

OpenScope::~OpenScope() = default;

bool OpenScope::admits(std::string_view address) const {
  pcre2_match_data* match = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
  if (!match) return false;
  // Text that is not UTF-8 fails the library's own check and matches nothing.
  int found =
      pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(address.data()), address.size(), 0, 0, match, nullptr);
  pcre2_match_data_free(match);
  return found > 0;
}

}  // namespace palumeno::shell
