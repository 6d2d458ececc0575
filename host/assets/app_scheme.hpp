#pragma once
// The asset scheme "app": what the web view gets for a request, and the origin pages see it as.
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"
#include "support/http.hpp"

namespace palumeno {

// Where the web view shows the asset scheme, and the only origin allowed to read its responses.
inline constexpr std::string_view kAppOrigin = "http://app.localhost";

// Answers a request whose URL is in the internal form "app://localhost/<path>". The method,
// headers and body are not looked at. A path that names no asset gets the shell page; only a
// shell page that does not decompress gives status 500.
HttpResponse handleAppRequest(const AssetTable& assets, const HttpRequest& request);

// The Permissions-Policy of the program's own documents.
const std::string& shellPermissionsPolicy();

}  // namespace palumeno
