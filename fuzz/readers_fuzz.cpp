// The support and updater readers of outside bytes (and the update step's arguments), fed whatever the fuzzer
// makes: the first byte chooses the reader, the rest is its input. A reader may refuse; it must never crash,
// hang, throw or read out of bounds. Where a reader has an inverse, the round trip is checked too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "bridge/request_parsing.hpp"
#include "fuzz_input.hpp"
#include "temp_root.hpp"
#include "platform/linux/update_step/step_plan.hpp"
#include "services/updater/archive_unpack.hpp"
#include "services/updater/platform_key.hpp"
#include "services/updater/update_download.hpp"
#include "services/updater/update_manifest.hpp"
#include "services/updater/updater_settings.hpp"
#include "support/base64.hpp"
#include "support/content_length.hpp"
#include "support/glob.hpp"
#include "support/http_field.hpp"
#include "services/updater/installer_format.hpp"
#include "support/minisign.hpp"
#include "support/percent_encoding.hpp"
#include "support/rfc3339.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"
#include "support/z85.hpp"

using namespace palumeno;

namespace {

const ManifestGrammars kGrammars{
    [](std::string_view text) -> Result<Unit> {
      return parseSemanticVersion(text) ? Result<Unit>(Unit{}) : Error{"version"};
    },
    [](std::string_view text) -> Result<Unit> { return parseRfc3339(text) ? Result<Unit>(Unit{}) : Error{"date"}; },
};

const PlatformWords kLinux{"linux", "x86_64", "deb"};

// A ZIP installer is unpacked into a fresh folder under the run's own; nothing may land outside it.
void unpackZip(std::string_view in) {
  const std::filesystem::path& root = fuzz::tempRoot();
  std::filesystem::path folder = root / "work";
  std::filesystem::create_directory(folder);
  (void)updater::unpackArchive(std::span(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), folder);
  (void)updater::topLevelFiles(folder);
  std::filesystem::remove_all(folder);
  if (!std::filesystem::is_empty(root)) std::abort();  // something was written beside the folder
}

const std::function<void(std::string_view)> kReaders[] = {
    [](std::string_view in) { (void)parseSemanticVersion(in); },
    [](std::string_view in) {
      if (auto date = parseRfc3339(in)) (void)formatRfc3339(*date);
    },
    [](std::string_view in) { (void)base64Decode(in); },
    [](std::string_view in) { (void)contentLength(in); },
    [](std::string_view in) {
      if (auto url = parseUrl(in)) (void)url->href();
    },
    [](std::string_view in) { (void)readMinisignPublicKey(in); },
    [](std::string_view in) { (void)readMinisignSignature(in); },
    [](std::string_view in) { (void)minisignText("x", in); },
    [](std::string_view in) {
      auto [target, body] = fuzz::cut(in, '\n');
      auto document = parseManifestDocument(body);
      if (!document) return;
      auto manifest = readUpdateManifest(*document, kGrammars);
      if (!manifest) return;
      (void)resolvePlatformEntry(*manifest, target, kLinux);
      (void)resolvePlatformEntry(*manifest, std::nullopt, kLinux);
    },
    [](std::string_view in) {
      auto json = nlohmann::json::parse(in, nullptr, false);
      if (!json.is_discarded()) (void)updater::readUpdaterSettings(json);
    },
    [](std::string_view in) { (void)bridge::parsePostedMessage(in, "http://app.localhost/"); },
    [](std::string_view in) {
      // "name: value" lines, as the request reader of the bridge target writes headers.
      HttpHeaders pairs = fuzz::httpRequest("GET /\n" + std::string(in)).headers;
      (void)checkedRequestHeaders(pairs, RepeatedHeader::Keep);
      (void)checkedRequestHeaders(pairs, RepeatedHeader::Replace);
    },
    [](std::string_view in) {
      auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
      (void)recogniseInstaller(bytes, InstallTarget::Linux);
      (void)recogniseInstaller(bytes, InstallTarget::Windows);
    },
    unpackZip,
    [](std::string_view in) {
      auto [pattern, text] = fuzz::cut(in, '\0');
      (void)globMatch(pattern, text);
    },
    [](std::string_view in) {
      std::string text = utf8Lossy(percentDecode(in));
      if (utf8Lossy(text) != text) std::abort();  // the lossy reading gives UTF-8, which it keeps as it is
    },
    [](std::string_view in) {
      // Whole groups become five characters each of the alphabet; anything else is refused.
      auto whole = fuzz::bytes(in.substr(0, in.size() / 4 * 4));
      auto text = z85Encode(whole);
      if (!text || text->size() != whole.size() / 4 * 5) std::abort();
      if (text->find_first_of(" \"',;\\_`|~") != std::string::npos) std::abort();
      if (in.size() % 4 != 0 && z85Encode(fuzz::bytes(in)).ok()) std::abort();
    },
    [](std::string_view in) {
      auto [url, base] = fuzz::cut(in, '\0');
      auto parsedBase = parseUrl(base);
      if (!parsedBase) return;
      if (auto parsed = parseUrl(url, &*parsedBase)) (void)parsed->origin();
      (void)parsedBase->origin();
      (void)parseAbsoluteUrl(url);
    },
    [](std::string_view in) {
      // key, signature, installer: the update's check before anything of it is run
      auto fields = fuzz::split(in, '\n', 3);
      fields.resize(3);
      if (auto read = readKeyAndSignature(fields[0], fields[1]))
        (void)verifyMinisign(read->key, read->signature, fuzz::bytes(fields[2]));
    },
    [](std::string_view in) {
      // The update step's command line, one word per NUL-separated field.
      auto words = fuzz::split(in, '\0');
      if (auto plan = updatestep::readStepPlan(words)) {
        auto install = updatestep::installStepArguments(plan->install, plan->program, false);
        // What the install form reads back is what was asked for.
        auto read = updatestep::readInstallPlan({install.begin() + 3, install.end()});
        if (!read || read->installCommand != plan->install.installCommand) std::abort();
        (void)updatestep::installCommandFor(read->installCommand, read->installer);
      }
      (void)updatestep::readInstallPlan(words);
    },
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return palumeno::fuzz::runChosenReader(kReaders, data, size);
}
