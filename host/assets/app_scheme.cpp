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
  HttpResponse response{
      .status = status,
      .headers = {{"Access-Control-Allow-Origin", std::string(kAppOrigin)}, {"Content-Type", std::string(contentType)}},
      .body = std::move(body),
  };
  if (contentType == "text/html") response.headers.push_back({"Permissions-Policy", shellPermissionsPolicy()});
  return response;
}

}  // namespace

const std::string& shellPermissionsPolicy() {
  // The features no document of the window may use, the framed service's and every frame inside it included: each
  // would show a sheet, a chooser, a prompt or a window of the engine's over the till. A document's policy binds
  // every frame under it, whatever the frame's own says; the features the shell delegates to the service (its
  // frame's allow list) are not among them.
  static const char* const kDenied[] = {
      "picture-in-picture",  // an always-on-top window, allowed to every frame by default
      "storage-access",      // the prompt for a frame's cookies, allowed to every frame by default
      "publickey-credentials-create",
      "publickey-credentials-get",
      "identity-credentials-get",
      "otp-credentials",  // the sign-in sheets
      "display-capture",  // the screen picker
      "window-management",
      "local-fonts",
      "idle-detection",
      "geolocation",
      "midi",  // prompts
      "serial",
      "usb",
      "hid",
      "bluetooth",  // device choosers
      "browsing-topics",
      "join-ad-interest-group",
      "run-ad-auction",  // the engine's advertising interfaces
  };
  static const std::string policy = [] {
    std::string text;
    for (const char* feature : kDenied) text.append(text.empty() ? "" : ", ").append(feature).append("=()");
    return text;
  }();
  return policy;
}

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
