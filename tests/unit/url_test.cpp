#include "support/url.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

namespace palumeno {
namespace {

using nlohmann::json;

// Inputs of the Web Platform Tests' cases that the parser gets wrong on purpose, each with why.
// The conformance test fails when one of them starts passing, so that this list stays true.
// Empty while every case agrees.
const std::map<std::string, std::string> kExpectedFailures = {};

// The fixture's strings are JavaScript strings: an unpaired surrogate escape in one stands for
// U+FFFD, which is what it becomes when a page hands the string to a URL parser. The JSON reader
// refuses such escapes, so they are rewritten first.
std::string replaceLoneSurrogates(std::string_view text) {
  auto escapeAt = [&](std::size_t i) -> std::optional<unsigned> {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    const char* digits = text.data() + i + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, value, 16);
    if (error != std::errc{} || end != digits + 4) return std::nullopt;
    return value;
  };
  auto isHigh = [](std::optional<unsigned> v) { return v && *v >= 0xD800 && *v <= 0xDBFF; };
  auto isLow = [](std::optional<unsigned> v) { return v && *v >= 0xDC00 && *v <= 0xDFFF; };
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
      continue;
    }
    const auto escape = escapeAt(i);
    if (isHigh(escape) && isLow(escapeAt(i + 6))) {
      out += text.substr(i, 12);
      i += 12;
    } else if (isHigh(escape) || isLow(escape)) {
      out += "\\uFFFD";
      i += 6;
    } else {
      out += text.substr(i, 2);  // any other escape, "\\" included, is left to the reader
      i += 2;
    }
  }
  return out;
}

json loadFixture() {
  std::ifstream file(PALUMENO_FIXTURES_DIR "/urltestdata.json", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replaceLoneSurrogates(text.str()));
}

// What the URL object's getters would return, by their names in the fixture.
std::map<std::string, std::string> getters(const Url& url) {
  const std::string hostname = url.host.value_or("");
  const std::string port = url.port ? std::to_string(*url.port) : "";
  return {
      {"href", url.href()},
      {"origin", url.origin()},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"host", port.empty() ? hostname : hostname + ":" + port},
      {"hostname", hostname},
      {"port", port},
      {"pathname", url.path},
      {"search", url.query.value_or("").empty() ? "" : "?" + *url.query},
      {"hash", url.fragment.value_or("").empty() ? "" : "#" + *url.fragment},
  };
}

// Parses input against the base when there is one (a base that does not parse fails it too).
std::optional<Url> parseAgainst(const std::string& input, const char* baseText) {
  if (baseText == nullptr) return parseUrl(input);
  const auto base = parseUrl(baseText);
  return base ? parseUrl(input, &*base) : std::nullopt;
}

std::optional<Url> parseCase(const json& testCase) {
  const json& base = testCase["base"];
  return parseAgainst(testCase["input"].get<std::string>(),
                      base.is_string() ? base.get_ref<const std::string&>().c_str() : nullptr);
}

// Every way the parser's result differs from the case; empty when it agrees.
std::string mismatches(const json& testCase) {
  const auto url = parseCase(testCase);
  if (testCase.value("failure", false)) return url ? "parsed as " + url->href() : "";
  if (!url) return "did not parse";
  std::string out;
  for (const auto& [name, actual] : getters(*url)) {
    if (testCase.contains(name) && testCase[name].get<std::string>() != actual) {
      out += name + " is \"" + actual + "\", not \"" + testCase[name].get<std::string>() + "\"; ";
    }
  }
  return out;
}

TEST(UrlConformance, WebPlatformTestCases) {
  const json cases = loadFixture();
  int total = 0;
  int passed = 0;
  std::set<std::string> expectedSeen;
  for (const auto& testCase : cases) {
    if (!testCase.is_object()) continue;  // the fixture's comments
    ++total;
    const std::string input = testCase["input"].get<std::string>();
    const std::string problems = mismatches(testCase);
    if (kExpectedFailures.contains(input)) {
      expectedSeen.insert(input);
      EXPECT_NE(problems, "") << "passes now; take it off the expected failures: " << input;
    } else {
      EXPECT_EQ(problems, "") << "input: " << input << "\nbase: " << testCase["base"].dump();
      passed += problems.empty() ? 1 : 0;
    }
  }
  for (const auto& [input, reason] : kExpectedFailures) {
    EXPECT_TRUE(expectedSeen.contains(input)) << "not in the fixture: " << input;
  }
  EXPECT_GT(total, 500);
  RecordProperty("cases", total);
  RecordProperty("passed", passed);
  std::cout << "URL conformance: " << passed << " of " << total << " cases agree, " << expectedSeen.size()
            << " expected to differ\n";
}

// Serialising and parsing again gives the same URL: what the host stores as text reads back the same.
TEST(UrlConformance, EverySerialisationParsesToItself) {
  for (const auto& testCase : loadFixture()) {
    if (!testCase.is_object() || testCase.value("failure", false)) continue;
    const std::string input = testCase["input"].get<std::string>();
    if (kExpectedFailures.contains(input)) continue;
    const auto url = parseCase(testCase);
    ASSERT_TRUE(url) << input;
    const auto again = parseUrl(url->href());
    ASSERT_TRUE(again) << url->href();
    EXPECT_EQ(getters(*again), getters(*url)) << url->href();
    EXPECT_EQ(again->hasOpaquePath(), url->hasOpaquePath()) << url->href();
  }
}

// The same over inputs built at random from the pieces that steer the parser, against bases
// of every kind: whatever parses serialises to text that parses to the same URL.
TEST(UrlConformance, RandomInputsSerialiseToThemselves) {
  const std::string_view kPieces[] = {
      "/",
      "\\",
      ":",
      "@",
      "?",
      "#",
      "[",
      "]",
      ".",
      "..",
      "%2e",
      "%",
      "%41",
      "%ff",
      "a",
      "C",
      "|",
      "0x",
      "1",
      "9",
      " ",
      "\t",
      "\x01",
      "\xC3\xBC",
      "\xFF",
      "xn--",
      "http:",
      "file:",
      "sc:",
      "blob:",
      "//",
      "::",
      "localhost",
      "\xE3\x80\x82",
      "\xEF\xBC\xA1",
      "^",
      "'",
      "sc:/",
      "/..",
      "/./",
  };
  const char* const kBases[] = {nullptr,    "http://h/a/b?q#f", "file:///C:/x/y", "file://host/dir/file",
                                "sc://h/p", "sc:opaque"};
  std::mt19937 random(20);
  for (int i = 0; i < 20000; ++i) {
    std::string input;
    for (auto n = random() % 12; n > 0; --n) input += kPieces[random() % std::size(kPieces)];
    const auto url = parseAgainst(input, kBases[random() % std::size(kBases)]);
    if (!url) continue;
    const auto again = parseUrl(url->href());
    ASSERT_TRUE(again) << input << " -> " << url->href();
    EXPECT_EQ(again->href(), url->href()) << input;
  }
}

struct Case {
  std::string input;
  std::string base;                 // empty: none
  std::optional<std::string> href;  // nullopt: must fail
};

void expectParses(const Case& c) {
  if (!c.base.empty()) {
    ASSERT_TRUE(parseUrl(c.base)) << c.base;
  }
  const auto url = parseAgainst(c.input, c.base.empty() ? nullptr : c.base.c_str());
  if (!c.href) {
    EXPECT_FALSE(url) << c.input << " parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url) << c.input << " against " << c.base;
  EXPECT_EQ(url->href(), *c.href) << c.input << " against " << c.base;
}

// The fixture has no file URLs; these are the drive-letter and host rules.
TEST(UrlFile, DriveLettersHostsAndRelativeReferences) {
  const Case kCases[] = {
      {"file:///home/me/a.txt", "", "file:///home/me/a.txt"},
      {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
      {"  File:c|////foo\\bar.html", "file:///tmp/mock/path", "file:///c:////foo/bar.html"},
      {"C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
      {"/C|\\foo\\bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
      {"//C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
      {"file://C|/", "", "file:///C:/"},
      {"file:/C|/", "", "file:///C:/"},
      {"file:///C:/a/../..", "", "file:///C:/"},  // ".." never climbs above the drive
      {"file:///C:/../../x", "", "file:///C:/x"},
      {"file:///C|a", "", "file:///C|a"},  // not a drive: more than one letter before the separator
      {"//server/file", "file:///tmp/mock/path", "file://server/file"},
      {"\\\\server\\file", "file:///tmp/mock/path", "file://server/file"},
      {"/\\server/file", "file:///tmp/mock/path", "file://server/file"},
      {"file://example.net/C:/", "", "file://example.net/C:/"},
      {"file://1.2.3.4/C:/", "", "file://1.2.3.4/C:/"},
      {"file://[1::8]/C:/", "", "file://[1::8]/C:/"},
      {"file://0x7f.1/x", "", "file://127.0.0.1/x"},
      {"file://EXAMPLE.net/x", "", "file://example.net/x"},
      {"file://localhost", "", "file:///"},
      {"file://localhost/test", "", "file:///test"},
      {"file://LOCALHOST/test", "", "file:///test"},
      {"file://localhost////foo", "", "file://////foo"},
      {"file:////foo", "", "file:////foo"},
      {"file://test", "", "file://test/"},
      {"file://spider///", "", "file://spider///"},
      {"file:///.//p", "", "file:////p"},  // a file URL always has a host, so no "/." is needed
      {"file://a b/", "", std::nullopt},
      {"file://%41/", "", "file://a/"},
      {"file://[1::8/", "", std::nullopt},
      {"//", "file:///tmp/mock/path", "file:///"},
      {"///", "file:///tmp/mock/path", "file:///"},
      {"///test", "file:///tmp/mock/path", "file:///test"},
      {"test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
      {"file:test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
      {"file:", "file:///test?test#test", "file:///test?test"},
      {"file:?x", "file:///test?test#test", "file:///test?x"},
      {"file:#x", "file:///test?test#test", "file:///test?test#x"},
      {"?x", "file:///test?test#test", "file:///test?x"},
      {"file:..", "http://www.example.com/test", "file:///"},
      {"file:a", "http://www.example.com/test", "file:///a"},
      {"C|", "file://host/dir/file", "file://host/C:"},
      {"C|#", "file://host/dir/file", "file://host/C:#"},
      {"C|?", "file://host/dir/file", "file://host/C:?"},
      {"C|/", "file://host/dir/file", "file://host/C:/"},
      {"C|\n/", "file://host/dir/file", "file://host/C:/"},
      {"C|\\", "file://host/dir/file", "file://host/C:/"},
      {"C", "file://host/dir/file", "file://host/dir/C"},
      {"C|a", "file://host/dir/file", "file://host/dir/C|a"},
      {"/c:/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
      {"/c|/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
      {"/foo/bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},  // stays on the base's drive
      {"/foo/bar", "file:///c|/baz/qux", "file:///c:/foo/bar"},
      {"file:\\c:\\foo\\bar", "file:///c:/baz/qux", "file:///c:/foo/bar"},
      {"/c:/foo/bar", "file://host/path", "file://host/c:/foo/bar"},
      {"..", "file:///C:/", "file:///C:/"},
      {"../../d", "file:///C:/a/b", "file:///C:/d"},
  };
  for (const auto& c : kCases) expectParses(c);
}

TEST(UrlFile, OriginIsOpaque) {
  const auto url = parseUrl("file:///C:/pos/index.html");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->origin(), "null");
  EXPECT_TRUE(url->isSpecial());
  EXPECT_FALSE(url->hasOpaquePath());
}

// Domains that go through IDNA processing, the punycode ones from RFC 3492's samples.
TEST(UrlHost, InternationalDomainsBecomeAscii) {
  const Case kCases[] = {
      {"http://\xC3\xBC.example/", "", "http://xn--tda.example/"},
      {"http://B\xC3\x9C"
       "CHER.de/",
       "", "http://xn--bcher-kva.de/"},
      {"http://m%C3%BCnchen.de/", "", "http://xn--mnchen-3ya.de/"},
      {"http://\xD0\x9F\xD0\xA0\xD0\x98\xD0\x9C\xD0\x95\xD0\xA0.\xD1\x80\xD1\x84/", "",
       "http://xn--e1afmkfd.xn--p1ai/"},
      {"http://\xE4\xBE\x8B\xE3\x81\x88\xE3\x80\x82\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/", "",
       "http://xn--r8jz45g.xn--zckzah/"},
      {"http://"
       "\xE4\xBB\x96\xE4\xBB\xAC\xE4\xB8\xBA\xE4\xBB\x80\xE4\xB9\x88\xE4\xB8\x8D\xE8\xAF\xB4\xE4\xB8\xAD\xE6\x96\x87/",
       "", "http://xn--ihqwcrb4cv8a8dqg056pqjye/"},
      {"http://"
       "\xD0\xBF\xD0\xBE\xD1\x87\xD0\xB5\xD0\xBC\xD1\x83\xD0\xB6\xD0\xB5\xD0\xBE\xD0\xBD\xD0\xB8\xD0\xBD\xD0\xB5\xD0"
       "\xB3"
       "\xD0\xBE\xD0\xB2\xD0\xBE\xD1\x80\xD1\x8F\xD1\x82\xD0\xBF\xD0\xBE\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0"
       "\xB8/",
       "", "http://xn--b1abfaaepdrnnbgefbadotcwatmq2g4l/"},
      {"http://\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC/", "", "http://xn--hxargifdar/"},
      {"http://a\xC2\xAD"
       "b.com/",
       "", "http://ab.com/"},  // soft hyphen is ignored
      {"http://xn--bcher-kva.de/", "", "http://xn--bcher-kva.de/"},
      {"http://XN--BCHER-KVA.de/", "", "http://xn--bcher-kva.de/"},
      {"http://xn--ihqwcrb4cv8a8dqg056pqjye/", "", "http://xn--ihqwcrb4cv8a8dqg056pqjye/"},
      {"http://xn--a.com/", "", std::nullopt},                 // decodes to a C1 control
      {"http://xn--.com/", "", std::nullopt},                  // decodes to nothing
      {"http://xn--abc-.com/", "", std::nullopt},              // decodes to ASCII only
      {"http://xn--bcher-kv!.de/", "", std::nullopt},          // not punycode
      {"http://xn--99999999999a.com/", "", std::nullopt},      // overflows
      {"http://\xC2\xAD/", "", std::nullopt},                  // nothing left
      {"http://a%FFb/", "", std::nullopt},                     // not UTF-8: U+FFFD is refused
      {"http://\xEE\x80\x80.com/", "", std::nullopt},          // private use
      {"http://\xC2\x85.com/", "", std::nullopt},              // a C1 control
      {"sc://\xC3\xBC.example/", "", "sc://%C3%BC.example/"},  // opaque hosts are escaped, not mapped
  };
  for (const auto& c : kCases) expectParses(c);
}

TEST(UrlHost, AddressesInEveryForm) {
  const Case kCases[] = {
      {"http://4294967295/", "", "http://255.255.255.255/"},
      {"http://4294967296/", "", std::nullopt},
      {"http://0xffffffff/", "", "http://255.255.255.255/"},
      {"http://0x100000000/", "", std::nullopt},
      {"http://037777777777/", "", "http://255.255.255.255/"},
      {"http://1.0x10000/", "", "http://1.1.0.0/"},
      {"http://1.0x1000000/", "", std::nullopt},
      {"http://1.0xffffff/", "", "http://1.255.255.255/"},
      {"http://1.2.65535/", "", "http://1.2.255.255/"},
      {"http://1.2.3.256/", "", std::nullopt},
      {"http://256.1.1.1/", "", std::nullopt},
      {"http://1.2.3.4.5/", "", std::nullopt},
      {"http://1.2.3.4./", "", "http://1.2.3.4/"},
      {"http://0x/", "", "http://0.0.0.0/"},
      {"http://00000000000000000000000000000000000001/", "", "http://0.0.0.1/"},
      {"http://99999999999999999999999999/", "", std::nullopt},
      {"http://1.2.3.09/", "", std::nullopt},
      {"http://1.2.3.x/", "", "http://1.2.3.x/"},
      {"http://[0:0:0:0:0:0:0:0]/", "", "http://[::]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "", "http://[1:0:0:2::3]/"},       // the longest run of zeros
      {"http://[1:0:0:2:0:0:3:4]/", "", "http://[1::2:0:0:3:4]/"},     // the first of equal runs
      {"http://[1:0:2:3:4:5:6:7]/", "", "http://[1:0:2:3:4:5:6:7]/"},  // one zero stays
      {"http://[0:1:2:3:4:5:6:0]/", "", "http://[0:1:2:3:4:5:6:0]/"},
      {"http://[::1:0:0]/", "", "http://[::1:0:0]/"},
      {"http://[ABCD:00EF::]/", "", "http://[abcd:ef::]/"},
      {"http://[::ffff:192.168.0.1]/", "", "http://[::ffff:c0a8:1]/"},
      {"http://[::1.2.3]/", "", std::nullopt},
      {"http://[::1.2.3.4.5]/", "", std::nullopt},
      {"http://[::01.2.3.4]/", "", std::nullopt},
      {"http://[1:2:3:4:5:6:7:8:9]/", "", std::nullopt},
      {"http://[1:2:3:4:5:6:7]/", "", std::nullopt},
      {"http://[1::2::3]/", "", std::nullopt},
      {"http://[12345::]/", "", std::nullopt},
      {"http://[::1]:8080/", "", "http://[::1]:8080/"},
      {"sc://[::1]/", "", "sc://[::1]/"},
      {"sc://1.2.3/", "", "sc://1.2.3/"},  // opaque hosts are not addresses
  };
  for (const auto& c : kCases) expectParses(c);
}

TEST(UrlParse, PortsCredentialsAndOddInput) {
  const Case kCases[] = {
      {"https://pos.example:443/", "", "https://pos.example/"},
      {"https://pos.example:0443/", "", "https://pos.example/"},
      {"http://pos.example:443/", "", "http://pos.example:443/"},
      {"ws://pos.example:80/", "", "ws://pos.example/"},
      {"sc://pos.example:80/", "", "sc://pos.example:80/"},
      {"http://pos.example:65535/", "", "http://pos.example:65535/"},
      {"http://pos.example:65536/", "", std::nullopt},
      {"http://pos.example:999999999999999999999/", "", std::nullopt},
      {"http://pos.example:8a/", "", std::nullopt},
      {"http://a:b@c:d@pos.example/", "", "http://a:b%40c%3Ad@pos.example/"},
      {"http://:@pos.example/", "", "http://pos.example/"},
      {"http://user@/", "", std::nullopt},
      {"http://pos.example/\xFF", "", "http://pos.example/%EF%BF%BD"},  // ill-formed UTF-8
      {"http://pos.example/a/./b/../../c/%2E%2e/d", "", "http://pos.example/d"},
      {" \x01http://pos.example/\t\n\r \x1F", "", "http://pos.example/"},
      {"sc:/..//p", "", "sc:/.//p"},
      {"sc:opaque path?q#f", "", "sc:opaque path?q#f"},
      {"#frag", "sc:opaque", "sc:opaque#frag"},
      {"rel", "sc:opaque", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : kCases) expectParses(c);
}

TEST(UrlOrigin, TupleForSpecialSchemesNullOtherwise) {
  const std::pair<std::string, std::string> kCases[] = {
      {"https://pos.example/a?b#c", "https://pos.example"},
      {"https://pos.example:8443/", "https://pos.example:8443"},
      {"HTTP://POS.EXAMPLE:80/", "http://pos.example"},
      {"ws://[::1]:81/", "ws://[::1]:81"},
      {"ftp://u:p@pos.example/", "ftp://pos.example"},
      {"blob:https://pos.example:8443/uuid", "https://pos.example:8443"},
      {"blob:http://pos.example/uuid", "http://pos.example"},
      {"blob:ftp://pos.example/uuid", "null"},
      {"blob:file:///uuid", "null"},
      {"blob:blob:https://pos.example/", "null"},
      {"blob:uuid", "null"},
      {"sc://pos.example/", "null"},
      {"data:text/plain,x", "null"},
      {"file:///pos", "null"},
  };
  for (const auto& [input, origin] : kCases) {
    const auto url = parseUrl(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->origin(), origin) << input;
  }
}

TEST(UrlParse, FieldsOfTheResult) {
  struct FieldCase {
    std::string input;
    Url expected;
    bool special;
    bool opaquePath;
  };
  const FieldCase kCases[] = {
      {"HTTPS://u:p@Pos.Example:8443/a/b?q=1#f",
       {"https", "u", "p", "pos.example", 8443, "/a/b", "q=1", "f"},
       true,
       false},
      {"https://pos.example",
       {"https", "", "", "pos.example", std::nullopt, "/", std::nullopt, std::nullopt},
       true,
       false},
      {"https://pos.example?#", {"https", "", "", "pos.example", std::nullopt, "/", "", ""}, true, false},
      {"mailto:a@pos.example",
       {"mailto", "", "", std::nullopt, std::nullopt, "a@pos.example", std::nullopt, std::nullopt},
       false,
       true},
      {"sc:", {"sc", "", "", std::nullopt, std::nullopt, "", std::nullopt, std::nullopt}, false, true},
      {"sc://h", {"sc", "", "", "h", std::nullopt, "", std::nullopt, std::nullopt}, false, false},
      {"sc://", {"sc", "", "", "", std::nullopt, "", std::nullopt, std::nullopt}, false, false},
      {"sc:/a", {"sc", "", "", std::nullopt, std::nullopt, "/a", std::nullopt, std::nullopt}, false, false},
  };
  for (const auto& [input, expected, special, opaquePath] : kCases) {
    const auto url = parseUrl(input);
    ASSERT_TRUE(url) << input;
    EXPECT_EQ(url->scheme, expected.scheme) << input;
    EXPECT_EQ(url->username, expected.username) << input;
    EXPECT_EQ(url->password, expected.password) << input;
    EXPECT_EQ(url->host, expected.host) << input;
    EXPECT_EQ(url->port, expected.port) << input;
    EXPECT_EQ(url->path, expected.path) << input;
    EXPECT_EQ(url->query, expected.query) << input;
    EXPECT_EQ(url->fragment, expected.fragment) << input;
    EXPECT_EQ(url->isSpecial(), special) << input;
    EXPECT_EQ(url->hasOpaquePath(), opaquePath) << input;
  }
}

}  // namespace
}  // namespace palumeno

namespace palumeno {
namespace {

TEST(UrlParse, AbsoluteOrTheReasonWhyNot) {
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {"https://example.com/a", ""},
      {"socks5://127.0.0.1:1080", ""},
      {"example.com:8080", ""},  // a scheme "example.com"
      {"/desktop/updates", "relative URL without a base"},
      {"proxy.local", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"https://", "invalid URL"},
      {"http://exa mple.com/", "invalid URL"},
      {"https://[::1/", "invalid URL"},
  };
  for (const auto& [input, error] : kCases) {
    const auto url = parseAbsoluteUrl(input);
    EXPECT_EQ(url.ok() ? "" : url.error(), error) << input;
  }
}

}  // namespace
}  // namespace palumeno
