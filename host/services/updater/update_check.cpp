/*
 * Runs an update check from endpoints to offer. checkForUpdate expands and asks the endpoints in
 * order through ask, which sorts each answer into a kind that either ends the check or moves it on
 * to the next endpoint. The first readable manifest ends the search, even if its version is not
 * newer; then the versions are compared and the platform's download resolved. updateOffer turns
 * the result into JSON.
 */
#include "services/updater/update_check.hpp"

#include "services/updater/endpoint.hpp"
#include "services/updater/platform_key.hpp"
#include "support/rfc3339.hpp"
#include "support/semver.hpp"

namespace palumeno::updater {
namespace {

// No manifest is anywhere near this; a larger body is not one.
constexpr std::size_t kLargestManifest = 1 << 20;

// The manifest reader needs only to know whether a text parses, so the parsed value is dropped and
// success or failure kept.
const ManifestGrammars kGrammars{
    [](std::string_view text) { return parseSemanticVersion(text).transform([](const auto&) { return Unit{}; }); },
    [](std::string_view text) { return parseRfc3339(text).transform([](const auto&) { return Unit{}; }); },
};

// A version that does not parse is never offered. With downgrades allowed any different version
// counts: 1.9.0 is offered to 2.0.0, which the strict comparison refuses.
bool offered(const std::string& current, const std::string& candidate, bool allowDowngrades) {
  auto now = parseSemanticVersion(current);
  auto next = parseSemanticVersion(candidate);
  if (!now || !next) return false;
  return allowDowngrades ? *next != *now : *next > *now;
}

// Step by step as one endpoint answered.
struct Asked {
  enum class Kind { Failed, NotThere, NothingNew, Undecodable, Manifest } kind;
  Error error;  // Failed, Undecodable
  std::optional<ManifestDocument> document;
};

Asked ask(const Url& url, const HttpHeaders& headers, const HttpClientSettings& client) {
  std::string body;
  bool tooLarge = false;
  auto outcome = httpGet(url.href(), headers, client, [&](const HttpAnswer& head, std::string_view chunk) {
    if (head.status < 200 || head.status > 299) return false;  // the body of a refusal is of no interest
    // Sets the flag and returns false in one step, which stops the transfer. The size is tested
    // before appending, so body never grows beyond 1 MiB.
    if (body.size() + chunk.size() > kLargestManifest) return !(tooLarge = true);
    body.append(chunk);
    return true;
  });
  if (!outcome) return {Asked::Kind::Failed, outcome.failure(), {}};
  long status = outcome->answer.status;
  // The status is judged before the body, so a 500 whose body broke off counts as NotThere and the
  // next endpoint is asked, while a broken 200 is Undecodable and ends the check.
  if (status == 204) return {Asked::Kind::NothingNew, {}, {}};
  if (status < 200 || status > 299) return {Asked::Kind::NotThere, {}, {}};
  // A body that broke off, or that is larger than any manifest, cannot be decoded.
  auto document = tooLarge || outcome->bodyError ? std::nullopt : parseManifestDocument(body);
  if (!document)
    return {Asked::Kind::Undecodable, Error{"error decoding response body for url (" + outcome->answer.url + ")"}, {}};
  return {Asked::Kind::Manifest, {}, std::move(document)};
}

}  // namespace

Result<std::optional<FoundUpdate>> checkForUpdate(const UpdaterSettings& settings, const BuildValues& build,
                                                  const CheckOptions& options, HttpClientSettings client) {
  if (settings.endpoints.empty()) return Error{"Updater does not have any endpoints set."};
  if (!build.executableFolder) return Error{"Failed to determine updater package extract path."};

  // A copy, so that the added Accept stays out of options.headers, which the found update carries
  // on.
  HttpHeaders headers = options.headers;
  if (!findHeader(headers, "accept")) headers.push_back({"accept", "application/json"});
  // client came by value, so these changes stay within this check; its user agent, extra CA file
  // and stop token are kept as given.
  client.timeout = options.timeout;
  client.proxy = options.proxy;
  client.acceptInvalidCerts = settings.dangerousAcceptInvalidCerts;
  client.acceptInvalidHostnames = settings.dangerousAcceptInvalidHostnames;
  const std::string os = options.target.value_or(build.os);

  // The latest failure worth reporting. NotThere leaves it alone: a timeout followed by a 404
  // reports the timeout, while 404s alone end in the general message below.
  std::optional<Error> remembered;
  std::optional<UpdateManifest> manifest;
  nlohmann::json raw;
  for (const Url& endpoint : settings.endpoints) {
    auto url = expandEndpoint(endpoint, {build.currentVersion, os, build.arch, build.bundleType});
    // An endpoint that does not expand to a URL ends the check at once, unlike one that cannot be
    // reached.
    if (!url) return url.failure();
    Asked asked = ask(*url, headers, client);
    if (asked.kind == Asked::Kind::NothingNew) return std::optional<FoundUpdate>();
    if (asked.kind == Asked::Kind::Undecodable) return asked.error;
    // A check cancelled as the program closes asks no other endpoint.
    if (asked.kind == Asked::Kind::Failed && client.stop.stop_requested()) return asked.error;
    if (asked.kind == Asked::Kind::Failed) remembered = asked.error;
    if (asked.kind != Asked::Kind::Manifest) continue;
    auto read = readUpdateManifest(*asked.document, kGrammars);
    if (!read) {
      remembered = read.failure();
      continue;
    }
    // A usable manifest cancels the failures of earlier endpoints, which would otherwise be
    // returned after the loop.
    remembered.reset();
    manifest = std::move(*read);
    // Moved out only after readUpdateManifest has read the document.
    raw = std::move(asked.document->json);
    break;
  }
  if (remembered) return *remembered;
  if (!manifest) return Error{"Could not fetch a valid release JSON from the remote"};

  bool isNewer = offered(build.currentVersion, manifest->version, options.allowDowngrades);
  // The download is resolved whatever was decided: a manifest without this platform's entry is an error.
  std::optional<std::string_view> target;
  // A view into options.target, which outlives the lookup.
  if (options.target) target = *options.target;
  auto entry = resolvePlatformEntry(*manifest, target, {build.os, build.arch, build.installerWord});
  if (!entry) return entry.failure();
  if (!isNewer) return std::optional<FoundUpdate>();

  FoundUpdate found{build.currentVersion, manifest->version, std::nullopt,    manifest->notes, std::move(raw),
                    std::move(*entry),    options.headers,   options.timeout, options.proxy};
  // A date that does not parse leaves the field empty rather than failing the check.
  if (manifest->pubDate)
    if (auto date = parseRfc3339(*manifest->pubDate)) found.date = formatRfc3339(*date);
  return std::optional<FoundUpdate>(std::move(found));
}

nlohmann::json updateOffer(const FoundUpdate& update, std::uint32_t rid) {
  // An absent date or body becomes JSON null, so the offer has the same keys every time.
  auto orNull = [](const std::optional<std::string>& text) { return text ? nlohmann::json(*text) : nlohmann::json(); };
  return {{"rid", rid},
          {"currentVersion", update.currentVersion},
          {"version", update.version},
          {"date", orNull(update.date)},
          {"body", orNull(update.notes)},
          {"rawJson", update.rawJson}};
}

}  // namespace palumeno::updater
