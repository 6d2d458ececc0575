#include "assets/content_type.hpp"

#include <algorithm>
#include <iterator>

namespace palumeno {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kTextPlain = "text/plain";
constexpr std::string_view kTextHtml = "text/html";

// Leading bytes and the type they announce. A zero byte in the mask is a byte that may be
// anything; an empty mask means every byte counts.
struct Signature {
  std::string_view pattern;
  std::string_view mask;
  std::string_view type;
};

constexpr Signature kSignatures[] = {
    {"\x89PNG\r\n\x1A\n"sv, {}, "image/png"},
    {"GIF87a"sv, {}, "image/gif"},
    {"GIF89a"sv, {}, "image/gif"},
    {"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    {"RIFF\0\0\0\0WEBPVP"sv, "\xFF\xFF\xFF\xFF\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"},
    {"%PDF-"sv, {}, "application/pdf"},
    {"PK\x03\x04"sv, {}, "application/zip"},
    {"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    {"\xFE\xFF"sv, {}, kTextPlain},
    {"\xFF\xFE"sv, {}, kTextPlain},
    {"\xEF\xBB\xBF"sv, {}, kTextPlain},
};

// Tags that announce HTML after leading white space, in any ASCII case, when a space or ">" follows.
constexpr std::string_view kHtmlOpenings[] = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
};
constexpr std::string_view kHtmlLeadingSpace = "\t\n\f\r ";
constexpr std::string_view kHtmlTagEnds = " >";

struct Extension {
  std::string_view extension;
  std::string_view type;
};

constexpr Extension kExtensions[] = {
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", kTextHtml},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", kTextPlain},
};

bool matches(const Signature& signature, std::string_view content) {
  if (content.size() < signature.pattern.size()) return false;
  for (std::size_t i = 0; i < signature.pattern.size(); ++i) {
    const auto mask = signature.mask.empty() ? 0xFF : static_cast<unsigned char>(signature.mask[i]);
    if ((static_cast<unsigned char>(content[i]) & mask) != (static_cast<unsigned char>(signature.pattern[i]) & mask)) {
      return false;
    }
  }
  return true;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool opensHtml(std::string_view content) {
  content.remove_prefix(std::min(content.find_first_not_of(kHtmlLeadingSpace), content.size()));
  return std::ranges::any_of(kHtmlOpenings, [&](std::string_view opening) {
    return content.size() > opening.size() &&
           std::ranges::equal(content.substr(0, opening.size()), opening, {}, asciiUpper, asciiUpper) &&
           kHtmlTagEnds.find(content[opening.size()]) != std::string_view::npos;
  });
}

}  // namespace

std::optional<std::string_view> sniffContentType(std::string_view content) {
  if (opensHtml(content)) return kTextHtml;
  const auto it = std::ranges::find_if(kSignatures, [&](const Signature& s) { return matches(s, content); });
  if (it == std::end(kSignatures)) return std::nullopt;
  return it->type;
}

std::string_view contentTypeForExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  const auto it = std::ranges::find(kExtensions, extension, &Extension::extension);
  return it == std::end(kExtensions) ? kTextHtml : it->type;
}

std::string_view contentType(std::string_view path, std::string_view content) {
  if (!path.ends_with(".svg")) {
    const auto sniffed = sniffContentType(content);
    if (sniffed && *sniffed != kTextPlain) return *sniffed;
  }
  return contentTypeForExtension(path);
}

}  // namespace palumeno
