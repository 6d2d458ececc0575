#include "bridge/request_parsing.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "support/json_builder.hpp"
#include "support/json_depth.hpp"
#include "support/percent_encoding.hpp"

namespace palumeno::bridge {
namespace {

constexpr std::string_view kInvokeKeyHeader = "Bridge-Invoke-Key";
constexpr std::string_view kOriginHeader = "Origin";
constexpr std::string_view kContentTypeHeader = "Content-Type";
constexpr std::string_view kOctetStream = "application/octet-stream";

// Where a field of the call comes from: a header or a message member of that name.
template <typename T>
struct Source {
  std::string_view name;
  T InvokeRequest::*field;
};

// The callback identifiers, the only numbers of a call.
constexpr Source<std::uint32_t> kIdHeaders[] = {
    {"Bridge-Callback", &InvokeRequest::callback},
    {"Bridge-Error", &InvokeRequest::error},
};

bool isAsciiAlnum(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// What HTTP allows in a field value, less obsolete text: visible ASCII, space and tab. A byte above
// 0x7E has no agreed character, so a value holding one is not read as text at all.
bool isVisibleText(std::string_view value) {
  return std::ranges::all_of(value, [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

Result<std::string_view> textHeader(const HttpHeaders& headers, std::string_view name) {
  const std::optional<std::string_view> value = findHeader(headers, name);
  if (!value) return Error{"missing " + std::string(name) + " header"};
  if (!isVisibleText(*value)) return Error{std::string(name) + " header value must be a string"};
  return *value;
}

Result<std::uint32_t> idHeader(const HttpHeaders& headers, std::string_view name) {
  return textHeader(headers, name).and_then([name](std::string_view text) -> Result<std::uint32_t> {
    const std::optional<std::uint32_t> id = parseU32(text);
    if (!id) return Error{std::string(name) + " header value must be a numeric string"};
    return *id;
  });
}

// The command name travels percent-encoded as the whole path of ipc://localhost/<name>.
std::string commandName(std::string_view requestUrl) {
  const std::optional<Url> url = parseUrl(requestUrl);
  if (!url) return {};
  std::string_view path = url->path;
  if (path.starts_with('/')) path.remove_prefix(1);
  return utf8Lossy(percentDecode(path));
}

bool isHttpWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimHttpWhiteSpace(std::string_view text) {
  while (!text.empty() && isHttpWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isHttpWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isToken(std::string_view text) {
  constexpr std::string_view kTokenSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [&](unsigned char c) {
    return isAsciiAlnum(c) || kTokenSymbols.find(static_cast<char>(c)) != std::string_view::npos;
  });
}

// The essence ("type/subtype", lower case) of a MIME type; parameters are not looked at, since
// neither body kind has one that changes how it is read (JSON is always UTF-8).
std::optional<std::string> mimeEssence(std::string_view value) {
  value = trimHttpWhiteSpace(value);
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view type = value.substr(0, slash);
  const std::string_view rest = value.substr(slash + 1);
  const std::string_view subtype = trimHttpWhiteSpace(rest.substr(0, rest.find(';')));
  if (!isToken(type) || !isToken(subtype)) return std::nullopt;
  std::string essence = std::string(type) + "/" + std::string(subtype);
  std::ranges::transform(essence, essence.begin(),
                         [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return essence;
}

Result<Json> parseJson(std::string_view text) {
  if (!jsonDepthWithin(text))
    return Error{"the JSON text is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep"};
  // Every failure of the reader counts, not only syntax: a number too large for a double ("1e999") is refused
  // with an out-of-range error, and must fail its request rather than end the host.
  // Read into a value that takes each string over rather than copying it: a body of megabytes is held once.
  JsonBuilder builder(kMaxJsonDepth + 1);
  try {
    if (!Json::sax_parse(text, &builder)) return Error{builder.fault};
  } catch (const Json::exception& error) {
    return Error{error.what()};
  }
  return std::move(builder.root);
}

Result<InvokeBody> rawBody(const std::string& body) { return InvokeBody{RawBytes{body}}; }

Result<InvokeBody> jsonBody(const std::string& body) {
  return parseJson(body).transform([](Json json) { return InvokeBody{std::move(json)}; });
}

struct BodyKind {
  std::string_view essence;
  Result<InvokeBody> (*read)(const std::string& body);
};

constexpr BodyKind kBodyKinds[] = {
    {kOctetStream, rawBody},
    {"application/json", jsonBody},
};

Result<InvokeBody> readBody(const HttpRequest& request) {
  const std::optional<std::string_view> header = findHeader(request.headers, kContentTypeHeader);
  const std::optional<std::string> essence = header ? mimeEssence(*header) : std::string(kOctetStream);
  if (!essence) return Error{"unknown content type"};
  const auto kind = std::ranges::find(kBodyKinds, *essence, &BodyKind::essence);
  if (kind == std::end(kBodyKinds)) return Error{"content type " + *essence + " is not implemented"};
  return kind->read(request.body);
}

// Posted messages: the fields of { cmd, callback, error, options, payload, __BRIDGE_INVOKE_KEY__ }.

std::string fieldError(std::string_view field, std::string_view expected) {
  return "invalid message: `" + std::string(field) + "` must be " + std::string(expected);
}

const Json* memberOf(const Json& object, std::string_view name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

Result<const Json*> requiredMember(const Json& object, std::string_view name) {
  const Json* member = memberOf(object, name);
  if (member == nullptr) return Error{"invalid message: missing field `" + std::string(name) + "`"};
  return member;
}

Result<std::string> stringField(const Json& message, std::string_view name) {
  return requiredMember(message, name).and_then([name](const Json* member) -> Result<std::string> {
    if (!member->is_string()) return Error{fieldError(name, "a string")};
    return member->get<std::string>();
  });
}

// JSON.stringify writes a callback identifier as a plain integer; a fraction or exponent is no identifier.
Result<std::uint32_t> idField(const Json& message, std::string_view name) {
  return requiredMember(message, name).and_then([name](const Json* value) -> Result<std::uint32_t> {
    const bool inRange = value->is_number_unsigned() && value->get<std::uint64_t>() <= UINT32_MAX;
    if (!inRange) return Error{fieldError(name, "an unsigned 32-bit integer")};
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  });
}

Result<HttpHeaders> headersOption(const Json* headers) {
  constexpr std::string_view kName = "options.headers";
  if (headers == nullptr || headers->is_null()) return HttpHeaders{};
  if (!headers->is_object()) return Error{fieldError(kName, "an object of strings")};
  HttpHeaders result;
  for (const auto& [name, value] : headers->items()) {
    if (!value.is_string()) return Error{fieldError(kName, "an object of strings")};
    result.push_back({name, value.get<std::string>()});
  }
  return result;
}

// Fills the headers and the blocked flag from `options`, which may be absent or null.
Result<Unit> readOptions(const Json& message, InvokeRequest& call) {
  const Json* options = memberOf(message, "options");
  if (options == nullptr || options->is_null()) return Unit{};
  if (!options->is_object()) return Error{fieldError("options", "an object")};
  Result<HttpHeaders> headers = headersOption(memberOf(*options, "headers"));
  if (!headers) return headers.failure();
  call.headers = std::move(*headers);
  const Json* blocked = memberOf(*options, "customProtocolIpcBlocked");
  if (blocked == nullptr || blocked->is_null()) return Unit{};
  if (!blocked->is_boolean()) return Error{fieldError("options.customProtocolIpcBlocked", "a boolean")};
  call.customProtocolBlocked = blocked->get<bool>();
  return Unit{};
}

constexpr Source<std::string> kTextMembers[] = {
    {"cmd", &InvokeRequest::cmd},
    {"__BRIDGE_INVOKE_KEY__", &InvokeRequest::invokeKey},
};

constexpr Source<std::uint32_t> kIdMembers[] = {
    {"callback", &InvokeRequest::callback},
    {"error", &InvokeRequest::error},
};

}  // namespace

std::optional<std::uint32_t> parseU32(std::string_view text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, failure] = std::from_chars(text.data(), end, value);
  if (failure != std::errc() || stop != end) return std::nullopt;
  return value;
}

Result<InvokeRequest> parseProtocolRequest(const HttpRequest& request) {
  InvokeRequest call;
  call.cmd = commandName(request.url);

  const Result<std::string_view> key = textHeader(request.headers, kInvokeKeyHeader);
  if (!key) return key.failure();
  call.invokeKey = *key;

  const Result<std::string_view> origin = textHeader(request.headers, kOriginHeader);
  if (!origin) return origin.failure();
  std::optional<Url> url = parseUrl(*origin);
  if (!url) return Error{"Origin header is not a valid URL"};
  call.url = std::move(*url);

  for (const Source<std::uint32_t>& header : kIdHeaders) {
    const Result<std::uint32_t> id = idHeader(request.headers, header.name);
    if (!id) return id.failure();
    call.*header.field = *id;
  }

  Result<InvokeBody> body = readBody(request);
  if (!body) return body.failure();
  call.body = std::move(*body);
  call.headers = request.headers;
  return call;
}

Result<InvokeRequest> parsePostedMessage(std::string_view text, std::string_view sourceUrl) {
  const Result<Json> message = parseJson(text);
  if (!message) return message.failure();
  if (!message->is_object()) {
    return Error{"invalid message: expected an object, found " + std::string(message->type_name())};
  }

  InvokeRequest call;
  for (const Source<std::string>& member : kTextMembers) {
    Result<std::string> value = stringField(*message, member.name);
    if (!value) return value.failure();
    call.*member.field = std::move(*value);
  }
  for (const Source<std::uint32_t>& member : kIdMembers) {
    const Result<std::uint32_t> id = idField(*message, member.name);
    if (!id) return id.failure();
    call.*member.field = *id;
  }
  if (Result<Unit> options = readOptions(*message, call); !options) return options.failure();

  // The page always sends a payload; an absent one means no arguments, as in invoke(cmd).
  const Json* payload = memberOf(*message, "payload");
  call.body = payload == nullptr ? Json::object() : *payload;

  std::optional<Url> url = parseUrl(sourceUrl);
  if (!url) return Error{"message source is not a valid URL: " + std::string(sourceUrl)};
  call.url = std::move(*url);
  return call;
}

}  // namespace palumeno::bridge
