#include "assets/request_path.hpp"

#include <algorithm>

#include "support/percent_encoding.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kInternalPrefix = "app://localhost";
constexpr std::string_view kRootPath = "index.html";

}  // namespace

std::string requestPath(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path = url.starts_with(kInternalPrefix) ? url.substr(kInternalPrefix.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8Lossy(percentDecode(path));
  if (decoded.empty()) return std::string(kRootPath);
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

std::string assetKey(std::string_view path) {
  std::string key;
  while (!path.empty()) {
    const std::size_t end = std::min(path.find_first_of("/\\"), path.size());
    const std::string_view segment = path.substr(0, end);
    if (!segment.empty() && segment != ".") key.append("/").append(segment);
    path.remove_prefix(std::min(end + 1, path.size()));
  }
  return key.empty() ? "/" : key;
}

}  // namespace palumeno
