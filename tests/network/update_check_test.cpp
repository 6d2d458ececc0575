// An update check against a real HTTPS update server on loopback: endpoints tried in order, what each answer
// means, the version decision and the platform entry.
#include <gtest/gtest.h>

#include "services/updater/update_check.hpp"
#include "update_server.hpp"

namespace palumeno::testing {
namespace {

using nlohmann::json;
using namespace updater;

// Two lower-case digits per byte, high half first: "<h" becomes "3c68". Reading each char as
// unsigned matters, because a byte of 0x80 or more could otherwise be negative and index before
// `digits`. The result needs no escaping inside a query string.
std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char byte : bytes) out += {digits[byte >> 4], digits[byte & 15]};
  return out;
}

// The tests differ only in what the endpoints answer: `answering` packs a whole reply into a URL,
// `check` runs one update check over such URLs, and `outcome` reduces its result to one string a
// table row can name. The build is fixed as linux on x86_64, so the expected platform key is
// linux-x86_64 unless a test sets a target.
class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new UpdateServer(); }
  static void TearDownTestSuite() { delete server_; }

  // An endpoint that answers `body` with `status`.
  static std::string answering(int status, const json& body) {
    // A string is sent as its bare text, anything else as its JSON dump. Dumping "<html>" as well
    // would put it in quotes, which is valid JSON, and the case of a body that is no JSON would be
    // lost.
    return server_->url("/body/" + std::to_string(status) +
                        "?h=" + hex(body.is_string() ? body.get<std::string>() : body.dump()));
  }
  // The flat form, with url and signature beside the version and no `platforms` object, so tests
  // of the version decision do not depend on a platform lookup.
  static json dynamicManifest(const std::string& version) {
    return {{"version", version}, {"url", "https://downloads.test/p.deb"}, {"signature", "c2ln"}};
  }
  Result<std::optional<FoundUpdate>> check(const std::vector<std::string>& endpoints, const CheckOptions& options = {},
                                           const std::string& current = "1.0.0") {
    UpdaterSettings settings;
    // Precondition: each endpoint parses, including those that still hold {{...}} placeholders.
    for (const auto& endpoint : endpoints) settings.endpoints.push_back(*parseUrl(endpoint));
    settings.pubkey = "k";
    BuildValues build{"linux", "x86_64", current, "unknown", std::nullopt, "/usr/bin"};
    HttpClientSettings client;
    // `current` goes into the user agent as well as into the build, so a test can look for the
    // same version in both places.
    client.userAgent = "palumeno-updater/" + current;
    client.extraCaFile = server_->caFile();
    return checkForUpdate(settings, build, options, client);
  }
  // The version offered, "none" when nothing is, or the error.
  std::string outcome(const std::vector<std::string>& endpoints, const CheckOptions& options = {},
                      const std::string& current = "1.0.0") {
    auto result = check(endpoints, options, current);
    // Two layers are opened in order: the Result first, since its value may be read only once an
    // error is ruled out, then the optional inside it.
    if (!result) return "error: " + result.error();
    return *result ? (*result)->version : "none";
  }

  static UpdateServer* server_;
};
// Null until SetUpTestSuite runs. Starting the server during static initialisation would launch it
// even when a filter leaves out every test of this suite.
UpdateServer* UpdateCheck::server_ = nullptr;

TEST_F(UpdateCheck, EndpointsAreTriedInOrderUntilOneAnswers) {
  // Relies on nothing listening on port 9 of the loopback address, so that the connection itself
  // fails and no HTTP status is involved.
  const std::string refused = "https://127.0.0.1:9/updates";
  const std::string notJson = answering(200, "<html>");
  struct Case {
    std::vector<std::string> endpoints;
    std::string expected;
  };
  // Later endpoints often offer a version that must not appear: in the first row 2.0.0 waits
  // behind the 204, so a check that went on would give "2.0.0" instead of "none". The two rows
  // that end in a 404 show that the earlier error is what gets reported, while two 500s leave
  // nothing remembered and bring the general text.
  const Case cases[] = {
      // 204 ends the check at once, whatever came before and would come after.
      {{refused, answering(204, ""), answering(200, dynamicManifest("2.0.0"))}, "none"},
      // A failed connection is remembered; a status outside 2xx leaves no text of its own.
      {{refused, answering(404, "")}, "error: error sending request for url (" + refused + ")"},
      {{answering(500, ""), answering(500, "")}, "error: Could not fetch a valid release JSON from the remote"},
      // A manifest that does not read is remembered, and forgotten when a later one reads.
      {{answering(200, json{{"notes", "x"}}), answering(200, dynamicManifest("1.1.0"))}, "1.1.0"},
      {{answering(200, json{{"notes", "x"}}), answering(404, "")}, "error: missing field `version`"},
      // A body that is no JSON ends the check, later endpoints untried.
      {{notJson, answering(200, dynamicManifest("2.0.0"))},
       "error: error decoding response body for url (" + notJson + ")"},
      {{server_->url("/loop")}, "error: error following redirect for url (" + server_->url("/loop") + ")"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(c.endpoints), c.expected) << c.endpoints.front();
  // No endpoints is an error of its own, not the "none" of an update that does not exist.
  EXPECT_EQ(outcome({}), "error: Updater does not have any endpoints set.");
  // A body that breaks off cannot be decoded either, and ends the check.
  CheckOptions hurried;
  // Long enough for the head of /slow to arrive and short enough to run out during its body: the
  // expected text is the one for decoding, not the one for sending.
  hurried.timeout = std::chrono::milliseconds(300);
  EXPECT_EQ(outcome({server_->url("/slow"), answering(200, dynamicManifest("2.0.0"))}, hurried),
            "error: error decoding response body for url (" + server_->url("/slow") + ")");
}

TEST_F(UpdateCheck, WhichVersionsAreOffered) {
  struct Case {
    std::string version;
    bool allowDowngrades;
    std::string expected;
  };
  // The running version is 1.0.0 in each row. Without allowDowngrades, 0.9.0 and 1.0.0-rc.1 sort
  // below it and are not offered; with it, both are. Build metadata counts here although semantic
  // versioning gives it no precedence, so 1.0.0+2 is offered over 1.0.0 either way. Leading v's
  // are dropped from the version that comes back, and two numbers instead of three are an error,
  // not "none".
  const Case cases[] = {
      {"v1.2.0", false, "1.2.0"},
      {"vv1.2.0", false, "1.2.0"},
      {"1.0.0", false, "none"},
      {"0.9.0", false, "none"},
      {"0.9.0", true, "0.9.0"},
      {"1.0.0+2", false, "1.0.0+2"},
      {"1.0.0+2", true, "1.0.0+2"},
      {"1.0.0-rc.1", false, "none"},
      {"1.0.0-rc.1", true, "1.0.0-rc.1"},
      {"1.0", false, "error: unexpected end of input while parsing patch version number"},
  };
  for (const auto& c : cases) {
    CheckOptions options;
    options.allowDowngrades = c.allowDowngrades;
    EXPECT_EQ(outcome({answering(200, dynamicManifest(c.version))}, options), c.expected)
        << c.version << " " << c.allowDowngrades;
  }
}

TEST_F(UpdateCheck, TheDownloadForThisPlatform) {
  // Each entry's URL ends in its own key, so the URL that comes back tells which entry was chosen.
  auto manifest = [](std::initializer_list<const char*> keys, const char* version) {
    json platforms = json::object();
    for (const char* key : keys)
      platforms[key] = {{"url", std::string("https://downloads.test/") + key}, {"signature", "c2ln"}};
    return json{{"version", version}, {"platforms", platforms}};
  };
  auto found = check({answering(200, manifest({"windows-x86_64", "linux-x86_64"}, "2.0.0"))});
  ASSERT_TRUE(found && *found) << (found ? "nothing offered" : found.error());
  EXPECT_EQ((*found)->download.url, "https://downloads.test/linux-x86_64");
  // Resolved even when nothing newer is offered.
  EXPECT_EQ(outcome({answering(200, manifest({"linux-x86_64-msi"}, "1.0.0"))}),
            "error: None of the fallback platforms `[\"linux-x86_64\"]` were found in the response `platforms` object");
  // A target set by the caller is looked up under that name alone: linux-x86_64 is in the manifest
  // and would suit this build, yet the check fails. The error names the one platform instead of a
  // list of fallbacks.
  CheckOptions win7;
  win7.target = "win7";
  EXPECT_EQ(outcome({answering(200, manifest({"linux-x86_64"}, "2.0.0"))}, win7),
            "error: the platform `win7` was not found in the response `platforms` object");
}

// The /manifest route answers with a manifest that echoes the request: the path and query in
// `notes`, the headers in `seen`. What the check sent can therefore be read from the raw JSON of
// the update it found.
TEST_F(UpdateCheck, TheRequestCarriesTheBuildsWordsAndTheCallersHeaders) {
  CheckOptions options;
  options.target = "win7";
  options.headers = {{"x-till", "7"}};
  auto found =
      check({server_->url(
                "/manifest/{{target}}/{{arch}}/{{current_version}}?v=2.0.0&b={{bundle_type}}&c={{current_version}}")},
            options, "1.0.0+abc");
  ASSERT_TRUE(found && *found) << (found ? "nothing offered" : found.error());
  const json& raw = (*found)->rawJson;
  // The plus of 1.0.0+abc has to arrive as %2B in the path and in the query alike, since a bare
  // plus in a query is commonly read as a space. The caller's win7 replaces the build's linux,
  // while the arch still comes from the build.
  EXPECT_EQ(raw["notes"], "/manifest/win7/x86_64/1.0.0%2Babc?v=2.0.0&b=unknown&c=1.0.0%2Babc");
  EXPECT_EQ(raw["seen"]["accept"], "application/json");
  EXPECT_EQ(raw["seen"]["x-till"], "7");
  EXPECT_EQ(raw["seen"]["user-agent"], "palumeno-updater/1.0.0+abc");
  EXPECT_EQ((*found)->headers, (HttpHeaders{{"x-till", "7"}})) << "the Accept the check adds is not kept";

  // An Accept from the caller takes the place of the default application/json.
  CheckOptions accepting;
  accepting.headers = {{"accept", "text/plain"}};
  auto replaced = check({server_->url("/manifest/x?v=2.0.0")}, accepting);
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_EQ((*replaced)->rawJson["seen"]["accept"], "text/plain");
}

TEST_F(UpdateCheck, TheOfferAPageGets) {
  json manifest = dynamicManifest("2.0.0");
  manifest["notes"] = "Nuova cassa";
  // The zero fraction of a second is there to be dropped: the offer shows 10:00:00+02:00, with the
  // offset kept and not converted to UTC. `rawJson` still carries the date as it was written here.
  manifest["pub_date"] = "2024-05-01T10:00:00.000+02:00";
  auto found = check({answering(200, manifest)});
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(updateOffer(**found, 7), json({{"rid", 7},
                                           {"currentVersion", "1.0.0"},
                                           {"version", "2.0.0"},
                                           {"date", "2024-05-01T10:00:00+02:00"},
                                           {"body", "Nuova cassa"},
                                           {"rawJson", manifest}}));
  // Without `notes` and `pub_date` in the manifest, the offer's body and date read as null.
  auto plain = check({answering(200, dynamicManifest("2.0.0"))});
  ASSERT_TRUE(plain && *plain);
  EXPECT_EQ(updateOffer(**plain, 1)["date"], nullptr);
  EXPECT_EQ(updateOffer(**plain, 1)["body"], nullptr);
}

}  // namespace
}  // namespace palumeno::testing
