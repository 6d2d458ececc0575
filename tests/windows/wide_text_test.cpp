// UTF-8 and UTF-16 at the Windows API's edge: what is not well-formed becomes U+FFFD.
#include "platform/windows/wide_text.hpp"

#include <gtest/gtest.h>

namespace palumeno::platform::windowsos {
namespace {

TEST(WideText, RoundTrip) {
  const std::string text = "caff\xC3\xA8 \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_EQ(toWide(text), std::wstring(L"caff\u00e8 \u20ac \xD83D\xDE00"));
  EXPECT_EQ(toUtf8(toWide(text)), text);
}

TEST(WideText, IllFormedBecomesReplacement) {
  EXPECT_EQ(toWide("a\xFF"
                   "b"),
            std::wstring(L"a\xFFFD"
                         L"b"));
  EXPECT_EQ(toUtf8(std::wstring(L"a\xD800"
                                L"b")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(toUtf8Strict(std::wstring(L"a\xDC00")), std::nullopt);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
