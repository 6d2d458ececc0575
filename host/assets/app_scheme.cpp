#include "assets/app_scheme.hpp"

#include <array>
#include <optional>
#include <utility>

#include "assets/content_type.hpp"
#include "assets/request_path.hpp"
#include "support/percent_encoding.hpp"

namespace palumeno {
namespace {

constexpr std::string_view kNotFound = "asset not found: ";

HttpResponse respond(int status, std::string_view contentType, std::string body) {
  return HttpResponse{
      .status = status,
      .headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Content-Type", std::string(contentType)}},
      .body = std::move(body),
  };
}

}  // namespace

HttpResponse handleAppRequest(const AssetTable& assets, const HttpRequest& request) {
  const std::string path = requestPath(request.url);
  // The last candidate is the shell page, so every path that names no asset shows it.
  const std::array candidates = {assetKey(path), assetKey(path + ".html"), assetKey(path + "/index.html"),
                                 assetKey("index.html")};
  for (const std::string& key : candidates) {
    std::optional<std::string> content = assets.read(key);
    if (!content) continue;
    // The type follows the path asked for, not the key that answered it.
    const std::string_view type = contentType(path, *content);
    return respond(200, type, key.ends_with(".html") ? utf8Lossy(*content) : std::move(*content));
  }
  return respond(500, "text/plain", std::string(kNotFound) + path);
}

}  // namespace palumeno
