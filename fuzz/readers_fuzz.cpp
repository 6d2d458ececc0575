// Every reader of outside bytes, fed whatever the fuzzer makes: the first byte chooses the reader, the rest is
// its input. A reader may refuse; it must never crash, hang, throw or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "bridge/request_parsing.hpp"
#include "services/updater/archive_unpack.hpp"
#include "services/updater/update_manifest.hpp"
#include "services/updater/updater_settings.hpp"
#include "support/base64.hpp"
#include "support/content_length.hpp"
#include "support/http_field.hpp"
#include "support/installer_format.hpp"
#include "support/minisign.hpp"
#include "support/percent_encoding.hpp"
#include "support/rfc3339.hpp"
#include "support/semver.hpp"
#include "support/url.hpp"

using namespace palumeno;

namespace {

const ManifestGrammars kGrammars{
    [](std::string_view text) -> Result<Unit> { return parseSemanticVersion(text) ? Result<Unit>(Unit{}) : Error{"version"}; },
    [](std::string_view text) -> Result<Unit> { return parseRfc3339(text) ? Result<Unit>(Unit{}) : Error{"date"}; },
};

// A ZIP installer is unpacked into a fresh folder under one made for this run; nothing may land outside it.
void unpackZip(std::string_view in) {
  static const std::filesystem::path root = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "palumeno-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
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
      if (auto document = parseManifestDocument(in)) (void)readUpdateManifest(*document, kGrammars);
    },
    [](std::string_view in) {
      auto json = nlohmann::json::parse(in, nullptr, false);
      if (!json.is_discarded()) (void)updater::readUpdaterSettings(json);
    },
    [](std::string_view in) { (void)bridge::parsePostedMessage(in, "http://app.localhost/"); },
    [](std::string_view in) {
      auto split = in.find('\n');
      HttpHeaders pairs{{std::string(in.substr(0, split)), std::string(split == in.npos ? "" : in.substr(split + 1))}};
      (void)checkedRequestHeaders(pairs, RepeatedHeader::Keep);
    },
    [](std::string_view in) {
      auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(in.data()), in.size());
      (void)recogniseInstaller(bytes, InstallTarget::Linux);
      (void)recogniseInstaller(bytes, InstallTarget::Windows);
    },
    unpackZip,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  kReaders[data[0] % std::size(kReaders)](input);
  return 0;
}
