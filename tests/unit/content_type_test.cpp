/*
 * Checks how a content type is found, first from the leading bytes alone, then from the path
 * alone, then from both together. The last table relies on the first two: what the bytes reveal
 * normally decides, and the path decides where they reveal nothing or only plain text.
 */
#include "assets/content_type.hpp"

#include <gtest/gtest.h>

#include <cctype>

namespace palumeno {
namespace {

using namespace std::string_literals;

// The s suffix keeps the NUL bytes; built from a plain literal, the string would end after the
// eight signature bytes. The cases cut it to seven to show that a partial signature doesn't count.
const std::string kPng = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s;

// An empty `expected` means that the bytes reveal nothing, which differs from "text/plain", the
// answer for a byte order mark.
struct SniffCase {
  std::string content;
  std::optional<std::string_view> expected;
};

TEST(SniffContentType, FileSignatures) {
  // RIFF alone is not enough: the four bytes after the size must be WEBP, so the WAVE file stays
  // unknown. The byte order mark stands in a literal of its own because \xBF would otherwise take
  // the b of "body" as another hex digit.
  const SniffCase kCases[] = {
      {kPng, "image/png"},
      {kPng.substr(0, 7), std::nullopt},
      {"GIF87a\x01\x00"s, "image/gif"},
      {"GIF89a"s, "image/gif"},
      {"GIF88a"s, std::nullopt},
      {"\xFF\xD8\xFF\xE0\0\x10JFIF"s, "image/jpeg"},
      {"RIFF\x24\0\0\0WEBPVP8 "s, "image/webp"},
      {"RIFF\x24\0\0\0WAVEfmt "s, std::nullopt},
      {"%PDF-1.7"s, "application/pdf"},
      {"PK\x03\x04\x14\0"s, "application/zip"},
      {"\xEF\xBB\xBF"
       "body {}"s,
       "text/plain"},
      {"\xFE\xFF\0h"s, "text/plain"},
      {""s, std::nullopt},
      {"plain words"s, std::nullopt},
      {"x<html>"s, std::nullopt},
  };
  for (const auto& [content, expected] : kCases) {
    EXPECT_EQ(sniffContentType(content), expected) << testing::PrintToString(content);
  }
}

TEST(SniffContentType, HtmlOpeningsInAnyCaseAfterWhiteSpaceWhenATagEndFollows) {
  const std::string kOpenings[] = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};
  for (const std::string& opening : kOpenings) {
    std::string lower = opening;
    // tolower is undefined for negative values, which a plain char may hold, hence the cast to
    // unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& text : {opening + ">", lower + " x", " \t\n\f\r" + opening + ">"}) {
      EXPECT_EQ(sniffContentType(text), "text/html") << text;
    }
    // Without a space or ">" right after it, the opening is the start of some other text.
    for (const std::string& text : {opening, opening + "x", opening + "\t", "\v" + opening + ">"}) {
      // The last text has its ">" but begins with a vertical tab, which is not among the white
      // space skipped before a tag.
      EXPECT_EQ(sniffContentType(text), std::nullopt) << text;
    }
  }
}

// Without a dot the whole path is taken as the extension, so "css" gives text/css. "a.css/b"
// yields "css/b", which is unknown and falls back to text/html, as does "a.png".
TEST(ContentTypeForExtension, TakesTheTextAfterTheLastDot) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"a.bin", "application/octet-stream"},
      {"a.css", "text/css"},
      {"a.less", "text/css"},
      {"a.sass", "text/css"},
      {"a.styl", "text/css"},
      {"a.csv", "text/csv"},
      {"a.html", "text/html"},
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"a.js", "text/javascript"},
      {"a.mjs", "text/javascript"},
      {"a.json", "application/json"},
      {"a.jsonld", "application/ld+json"},
      {"a.mp4", "video/mp4"},
      {"a.rtf", "application/rtf"},
      {"a.svg", "image/svg+xml"},
      {"a.txt", "text/plain"},
      {"dir/b.min.js", "text/javascript"},
      {".css", "text/css"},
      {"splash", "text/html"},
      {"css", "text/css"},
      {"a.css/b", "text/html"},
      {"a.png", "text/html"},
      {"a.", "text/html"},
      {"", "text/html"},
  };
  for (const auto& [path, expected] : kCases) {
    EXPECT_EQ(contentTypeForExtension(path), expected) << path;
  }
}

// An .svg path is settled before the bytes count, even over a PNG signature. For "style.css" the
// byte order mark gives only text/plain, so the extension decides; an HTML page served for
// "missing.css" stays text/html.
TEST(ContentType, SignatureWinsOverExtensionUnlessPlainTextOrSvg) {
  const std::string kHtml = "<!DOCTYPE html>\n<html>";
  const struct {
    std::string_view path;
    std::string content;
    std::string_view expected;
  } kCases[] = {
      {"index.html", kHtml, "text/html"},
      {"missing.css", kHtml, "text/html"},
      {"missing.css", "body {}", "text/css"},
      {"icon.png", kPng, "image/png"},
      {"icon.txt", kPng, "image/png"},
      {"style.css",
       "\xEF\xBB\xBF"
       "body {}",
       "text/css"},
      {"notes.txt",
       "\xEF\xBB\xBF"
       "notes",
       "text/plain"},
      {"logo.svg", kPng, "image/svg+xml"},
      {"logo.svg", "<html>", "image/svg+xml"},
      {"logo.svgz", kPng, "image/png"},
  };
  for (const auto& [path, content, expected] : kCases) {
    EXPECT_EQ(contentType(path, content), expected) << path << " " << testing::PrintToString(content);
  }
}

}  // namespace
}  // namespace palumeno
