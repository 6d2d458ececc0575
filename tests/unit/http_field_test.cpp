#include "support/http_field.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairsOf(const HttpHeaders& headers) {
  Pairs pairs;
  for (const auto& [name, value] : headers) pairs.emplace_back(name, value);
  return pairs;
}

TEST(HttpField, Names) {
  const std::pair<std::string_view, bool> kCases[] = {
      {"Accept", true},  {"x-custom_1", true},   {"!#$%&'*+-.^_`|~", true},
      {"", false},       {"a b", false},         {"a:b", false},
      {"a\r\nb", false}, {"caf\xC3\xA9", false}, {"(x)", false},
      {"a/b", false},    {"a\"", false},         {std::string_view("a\0", 2), false},
      {"a\t", false},
  };
  for (const auto& [name, valid] : kCases) EXPECT_EQ(isHttpFieldName(name), valid) << name;
}

TEST(HttpField, Values) {
  const std::pair<std::string_view, bool> kCases[] = {
      {"", true},
      {"text/html; q=0.5", true},
      {"a\tb", true},
      {"caf\xC3\xA9", true},
      {"\xFF", true},
      {"a\r\nX-Evil: 1", false},
      {"a\nb", false},
      {"a\rb", false},
      {std::string_view("a\0", 2), false},
      {"\x7F", false},
      {"\x1F", false},
  };
  for (const auto& [value, valid] : kCases) EXPECT_EQ(isHttpFieldValue(value), valid) << value;
}

TEST(HttpField, RequestHeadersLowerCasedAndRepeatsPerMode) {
  const HttpHeaders pairs = {{"X-A", "1"}, {"Accept", "text/plain"}, {"x-a", "2"}};
  const auto replaced = checkedRequestHeaders(pairs, RepeatedHeader::Replace);
  ASSERT_TRUE(replaced.ok());
  EXPECT_EQ(pairsOf(*replaced), (Pairs{{"x-a", "2"}, {"accept", "text/plain"}}));
  const auto kept = checkedRequestHeaders(pairs, RepeatedHeader::Keep);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(pairsOf(*kept), (Pairs{{"x-a", "1"}, {"accept", "text/plain"}, {"x-a", "2"}}));
}

TEST(HttpField, RequestHeadersFailAtTheFirstBadPair) {
  const std::pair<HttpHeaders, std::string> kCases[] = {
      {{{"ok", "1"}, {"bad name", "1"}}, "invalid HTTP header name"},
      {{{"ok", "1\n"}, {"bad name", "1"}}, "failed to parse header value"},
      {{{"", ""}}, "invalid HTTP header name"},
      {{{"x", "a\r\nhost: evil"}}, "failed to parse header value"},
  };
  for (const auto& [pairs, error] : kCases) {
    for (auto mode : {RepeatedHeader::Replace, RepeatedHeader::Keep}) {
      const auto result = checkedRequestHeaders(pairs, mode);
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), error);
    }
  }
  EXPECT_TRUE(checkedRequestHeaders({}, RepeatedHeader::Keep)->empty());
}

}  // namespace
}  // namespace palumeno
