#include "support/http.hpp"

#include <algorithm>
#include <cctype>

namespace palumeno {

std::optional<std::string_view> findHeader(const HttpHeaders& headers, std::string_view name) {
  auto sameName = [&](const HttpHeader& h) {
    return std::ranges::equal(h.name, name, [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
  };
  auto it = std::ranges::find_if(headers, sameName);
  if (it == headers.end()) return std::nullopt;
  return std::string_view(it->value);
}

}  // namespace palumeno
