#pragma once
// Plain HTTP records exchanged between the web view and the host's private schemes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palumeno {

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

using HttpHeaders = std::vector<HttpHeader>;

// Header names compare without regard to ASCII case.
std::optional<std::string_view> findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  std::string method;
  std::string url;
  HttpHeaders headers;
  std::string body;
  // The body was too large for the web view to hand over: `body` is empty, and the request is to be refused.
  bool bodyTooLarge = false;
};

struct HttpResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;
};

}  // namespace palumeno
