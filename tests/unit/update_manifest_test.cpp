#include "services/updater/update_manifest.hpp"

#include <gtest/gtest.h>

namespace palumeno {
namespace {

// Stand-ins for the version and date parsers: just enough grammar to tell good from bad.
const ManifestGrammars kGrammars{
    [](std::string_view version) -> Result<Unit> {
      if (version.empty()) return Error{"empty string, expected a semver version"};
      // Only the dots are counted. Leading v's are gone by the time this runs: "v1" arrives as
      // "1", has no dot and is refused, while "vv1.2.0" arrives as "1.2.0" and passes with two.
      if (std::ranges::count(version, '.') < 2)
        return Error{"unexpected end of input while parsing minor version number"};
      return Unit{};
    },
    [](std::string_view date) -> Result<Unit> {
      // The search is case-sensitive, which matters for the "yesterday" case: its small t does not
      // count, so it is refused.
      if (date.find('T') == std::string_view::npos) return Error{"input contains invalid characters"};
      return Unit{};
    },
};

// Parse failures get a text that no expected error uses, so a body in the Errors test that is not
// even a document fails that test instead of passing for the wrong reason.
Result<UpdateManifest> read(std::string_view body) {
  const auto document = parseManifestDocument(body);
  if (!document) return Error{"not a document"};
  return readUpdateManifest(*document, kGrammars);
}

// The URL is normalised, with its scheme in small letters and the space as %20, while the date
// keeps its text and offset as written. The unknown `extra` is skipped, nested values included.
TEST(UpdateManifest, DynamicShape) {
  const auto manifest = read(R"({"version":"vv1.2.0","notes":"Fixes","pub_date":"2024-05-01T10:00:00+02:00",
      "url":"HTTPS://d.example/a b.deb","signature":"c2ln","extra":[1,{"x":2}]})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "1.2.0");
  EXPECT_EQ(manifest->notes, "Fixes");
  EXPECT_EQ(manifest->pubDate, "2024-05-01T10:00:00+02:00");
  EXPECT_FALSE(manifest->platforms);
  ASSERT_TRUE(manifest->download);
  EXPECT_EQ(manifest->download->url, "https://d.example/a%20b.deb");
  EXPECT_EQ(manifest->download->signature, "c2ln");
}

// `name` serves as the version when `version` is absent. Once `platforms` is there the top-level
// download is not read: its missing signature is no error. A platform entry may be an object,
// where the unknown `size` is skipped, or an array of URL and signature in that order.
TEST(UpdateManifest, StaticShapeIgnoresTopLevelDownload) {
  const auto manifest = read(R"({"name":"2.0.0","notes":null,"pub_date":null,"url":"https://top.example/",
      "platforms":{"linux-x86_64":{"url":"https://d.example/p.deb","signature":"s1","size":5},
                   "windows-x86_64":["https://d.example/p.exe","s2"]}})");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "2.0.0");
  EXPECT_FALSE(manifest->notes);
  EXPECT_FALSE(manifest->pubDate);
  EXPECT_FALSE(manifest->download);
  ASSERT_TRUE(manifest->platforms);
  ASSERT_EQ(manifest->platforms->size(), 2u);
  EXPECT_EQ(manifest->platforms->at("linux-x86_64").url, "https://d.example/p.deb");
  EXPECT_EQ(manifest->platforms->at("windows-x86_64").signature, "s2");
}

// Position replaces the field names: the version comes first, the URL fifth and the signature
// sixth, and the three nulls between them count as absent.
TEST(UpdateManifest, PositionalArray) {
  const auto manifest = read(R"(["1.0.1", null, null, null, "https://d.example/x", "sig"])");
  ASSERT_TRUE(manifest.ok()) << manifest.error();
  EXPECT_EQ(manifest->version, "1.0.1");
  EXPECT_EQ(manifest->download->url, "https://d.example/x");
}

TEST(UpdateManifest, Errors) {
  // `name` and `version` fill one field, so giving both is a duplicate `version`. A null version
  // is a type error, although null is accepted for the notes and the date. The wording for an
  // absent URL or signature depends on its place: "was not set on the updater response" at the top
  // level, "missing field" inside a platform entry.
  const std::pair<std::string_view, std::string_view> kCases[] = {
      {R"({"url":"https://d.example/","signature":"s"})", "missing field `version`"},
      {R"({"version":"1.0.0","version":"1.0.1","url":"https://d.example/","signature":"s"})",
       "duplicate field `version`"},
      {R"({"version":"1.0.0","name":"1.0.1","url":"https://d.example/","signature":"s"})", "duplicate field `version`"},
      {R"({"version":"1.0.0","platforms":{"k":{"url":"https://d.example/","url":"https://e.example/","signature":"s"}}})",
       "duplicate field `url`"},
      {R"({"version":1,"url":"https://d.example/","signature":"s"})", "invalid type: integer, expected a string"},
      {R"({"version":null})", "invalid type: null, expected a string"},
      {R"({"version":"","url":"https://d.example/","signature":"s"})", "empty string, expected a semver version"},
      {R"({"version":"vvv","url":"https://d.example/","signature":"s"})", "empty string, expected a semver version"},
      {R"({"version":"v1","url":"https://d.example/","signature":"s"})",
       "unexpected end of input while parsing minor version number"},
      {R"({"version":"1.0.0","notes":5,"url":"https://d.example/","signature":"s"})",
       "invalid type: integer, expected a string"},
      {R"({"version":"1.0.0","pub_date":"yesterday","url":"https://d.example/","signature":"s"})",
       "invalid value for `pub_date`: input contains invalid characters"},
      {R"({"version":"1.0.0","pub_date":true,"url":"https://d.example/","signature":"s"})",
       "invalid type: boolean, expected a string"},
      {R"({"version":"1.0.0","signature":"s"})", "the `url` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"https://d.example/"})",
       "the `signature` field was not set on the updater response"},
      {R"({"version":"1.0.0","url":"/relative","signature":"s"})", "relative URL without a base"},
      {R"({"version":"1.0.0","url":"https://","signature":"s"})", "invalid URL"},
      {R"({"version":"1.0.0","url":["x"],"signature":"s"})", "invalid type: sequence, expected a string"},
      {R"({"version":"1.0.0","platforms":[]})", "invalid type: sequence, expected a map"},
      {R"({"version":"1.0.0","platforms":{"k":{"signature":"s"}}})", "missing field `url`"},
      {R"({"version":"1.0.0","platforms":{"k":{"url":"https://d.example/"}}})", "missing field `signature`"},
      {R"({"version":"1.0.0","platforms":{"k":"https://d.example/"}})",
       "invalid type: string, expected struct PlatformEntry"},
      {R"({"version":"1.0.0","platforms":{"k":["https://d.example/"]}})",
       "invalid length 1, expected struct PlatformEntry with 2 elements"},
      {R"(["1.0.0"])", "invalid length 1, expected struct UpdateManifest with 6 elements"},
      {R"("1.0.0")", "invalid type: string, expected struct UpdateManifest"},
      {"2.5", "invalid type: floating point, expected struct UpdateManifest"},
  };
  for (const auto& [body, error] : kCases) {
    const auto manifest = read(body);
    ASSERT_FALSE(manifest.ok()) << body;
    EXPECT_EQ(manifest.error(), error) << body;
  }
}

// Duplicates are refused only among known fields. A repeated platform key is a map key and not a
// field, and an unknown value such as `other` is not searched, so its two `url` keys pass.
TEST(UpdateManifest, RepeatedUnknownKeysAndMapKeysAreNoFault) {
  EXPECT_TRUE(read(R"({"version":"1.0.0","x":1,"x":2,"url":"https://d.example/","signature":"s"})").ok());
  EXPECT_TRUE(read(R"({"version":"1.0.0","platforms":{"k":{"url":"https://d.example/","signature":"s"},
      "k":{"url":"https://d.example/","signature":"s"}}})")
                  .ok());
  EXPECT_TRUE(read(R"({"version":"1.0.0","other":{"url":1,"url":2},"url":"https://d.example/","signature":"s"})").ok());
}

TEST(UpdateManifest, BodiesThatAreNoDocument) {
  // One level more than is accepted: the last check of this test shows that 32 nested arrays still
  // parse.
  const std::string deep = std::string(33, '[') + std::string(33, ']');
  // Well-formed JSON that is refused for its size: the notes alone are 1,048,576 letters, and the
  // rest of the object comes on top.
  const std::string bigButValid = R"({"version":"1.0.0","notes":")" + std::string(1 << 20, 'a') + R"("})";
  const std::string_view kCases[] = {"", "not json", "{\"version\":", "{\"v\":\"\xFF\"}", "[1,2]]", deep, bigButValid};
  // The shown text is cut to 40 characters, which keeps the body of over a megabyte out of a
  // failure message.
  for (std::string_view body : kCases) EXPECT_FALSE(parseManifestDocument(body)) << body.substr(0, 40);
  // Brackets inside a string must not count as nesting, or these 100 would pass the limit of 32.
  // The escaped quote before the brace tests that the string is not taken to end there.
  const std::string deepInString = R"({"version":"1.0.0","notes":")" + std::string(100, '[') + R"(\"{"})";
  EXPECT_TRUE(parseManifestDocument(deepInString));
  EXPECT_TRUE(parseManifestDocument(std::string(32, '[') + std::string(32, ']')));
}

}  // namespace
}  // namespace palumeno
