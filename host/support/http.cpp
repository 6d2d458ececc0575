/*
 * Scans the list in order, so the first of several same-named headers wins; the view returned
 * points into the caller's list.
 */
#include "support/http.hpp"

#include <algorithm>

#include "support/ascii.hpp"

namespace palumeno {

std::optional<std::string_view> findHeader(const HttpHeaders& headers, std::string_view name) {
  auto sameName = [&](const HttpHeader& h) { return equalsIgnoringAsciiCase(h.name, name); };
  auto it = std::ranges::find_if(headers, sameName);
  if (it == headers.end()) return std::nullopt;
  return std::string_view(it->value);
}

}  // namespace palumeno
