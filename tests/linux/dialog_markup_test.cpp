#include <gtest/gtest.h>

#include "platform/linux/gtk_dialogs.hpp"

namespace palumeno::platform::linuxos {
namespace {

TEST(DialogMarkup, EscapesTextAndLinksAddressesWithoutTheirTrailingPunctuation) {
  struct Case {
    std::string text, markup;
  };
  const Case cases[] = {
      {"plain <b> & text", "plain &lt;b&gt; &amp; text"},
      {"get it from https://example.org/x?a=1&b=2.",
       "get it from <a href=\"https://example.org/x?a=1&amp;b=2\">https://example.org/x?a=1&amp;b=2</a>."},
      {"(http://a.example/) and ftp://b", "(<a href=\"http://a.example/\">http://a.example/</a>) and ftp://b"},
      {"one\n\ntwo", "one\n\ntwo"},
  };
  for (const auto& c : cases) EXPECT_EQ(linkifiedMarkup(c.text), c.markup) << c.text;
}

}  // namespace
}  // namespace palumeno::platform::linuxos
