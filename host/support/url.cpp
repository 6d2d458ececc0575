#include "support/url.hpp"

#include <optional>
#include <string>
#include <utility>

#include "support/percent_encoding.hpp"
#include "support/url_record.hpp"

namespace palumeno {
namespace {

using namespace url_internal;

// Leading and trailing C0 controls and spaces go, and so do tabs and newlines anywhere, as when
// a URL is copied out of text; ill-formed UTF-8 becomes U+FFFD as a decoder would make it.
std::string prepareInput(std::string_view input) {
  auto isControlOrSpace = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && isControlOrSpace(input.front())) input.remove_prefix(1);
  while (!input.empty() && isControlOrSpace(input.back())) input.remove_suffix(1);
  std::string text = utf8Lossy(input);
  std::erase_if(text, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  return text;
}

}  // namespace

bool Url::isSpecial() const { return specialScheme(scheme) != nullptr; }

bool Url::hasOpaquePath() const { return !host && !path.starts_with('/'); }

std::string Url::href() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out.append(":").append(password);
      out += "@";
    }
    out += *host;
    if (port) out.append(":").append(std::to_string(*port));
  } else if (path.starts_with("//")) {
    // Without "/." the first empty segment would read back as an empty host.
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    const auto inner = parseUrl(path);
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  if (!isSpecial() || scheme == "file") return "null";
  std::string out = scheme + "://" + host.value_or("");
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::optional<Url> parseUrl(std::string_view input, const Url* base) {
  std::optional<Record> baseRecord;
  if (base != nullptr) baseRecord = Record::from(*base);
  auto record = parseRecord(prepareInput(input), baseRecord ? &*baseRecord : nullptr);
  if (!record) return std::nullopt;
  return std::move(*record).toUrl();
}

Result<Url> parseAbsoluteUrl(std::string_view input) {
  if (auto url = parseUrl(input)) return *std::move(url);
  static const Url kAnyBase = *parseUrl("https://base.invalid/");
  if (parseUrl(input, &kAnyBase)) return Error{"relative URL without a base"};
  return Error{"invalid URL"};
}

}  // namespace palumeno
