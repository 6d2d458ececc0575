#pragma once
// What crosses the bridge: a page's call as the host sees it, and the host's answer.
#include <cstdint>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/http.hpp"
#include "support/url.hpp"

namespace palumeno::bridge {

using Json = nlohmann::json;

// JSON text of a value that may hold outside text: bytes that are not UTF-8 become U+FFFD instead of throwing.
inline std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

struct RawBytes {
  std::string bytes;
  bool operator==(const RawBytes&) const = default;
};

// A command's arguments: JSON, or raw bytes.
using InvokeBody = std::variant<Json, RawBytes>;

struct InvokeRequest {
  std::string cmd;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  // Where the call came from, as the engine reports it: the Origin header, or the posting document's URL.
  Url url;
  InvokeBody body;
  HttpHeaders headers;
  std::string invokeKey;
  // Sent over the message channel because the page found the custom protocol blocked.
  bool customProtocolBlocked = false;
};

// A command's outcome: success with JSON text or raw bytes, or failure with a JSON value (in practice one text).
struct Answer {
  enum class Kind { Json, Raw, Error };
  Kind kind;
  std::string payload;  // JSON text for Json and Error, the bytes for Raw

  static Answer json(const Json& value) { return {Kind::Json, jsonText(value)}; }
  static Answer raw(std::string bytes) { return {Kind::Raw, std::move(bytes)}; }
  static Answer error(const std::string& text) { return {Kind::Error, jsonText(Json(text))}; }
  bool ok() const { return kind != Kind::Error; }
};

}  // namespace palumeno::bridge
