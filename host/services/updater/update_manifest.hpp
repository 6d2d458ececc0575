#pragma once
// The JSON an update endpoint answers with. Static shape: `platforms` maps platform keys to downloads.
// Dynamic shape: no `platforms`, and the top-level `url` and `signature` are the one download.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace palumeno {

using Json = nlohmann::json;

struct PlatformEntry {
  std::string url;        // absolute, as the URL parser writes it
  std::string signature;  // base64 of a minisign signature file
};

struct UpdateManifest {
  std::string version;  // without its leading "v"s
  std::optional<std::string> notes;
  std::optional<std::string> pubDate;
  std::optional<std::map<std::string, PlatformEntry>> platforms;  // set for the static shape only
  std::optional<PlatformEntry> download;                          // set for the dynamic shape only
};

// The version and date grammars, each answering its parser's message on failure.
struct ManifestGrammars {
  std::function<Result<Unit>(std::string_view)> version;
  std::function<Result<Unit>(std::string_view)> date;
};

// An answer body as JSON. Null when it is no JSON, larger than any manifest (1 MiB) or nested deeper
// than 32 levels: all of which the check reports as a body it could not decode.
// Its implicit moves throw nothing (a Json and an optional string move without throwing); the check cannot tell.
struct ManifestDocument {  // NOLINT(bugprone-exception-escape)
  Json json;
  std::optional<std::string> repeatedField;  // a field named twice in the manifest or a platform entry
};
std::optional<ManifestDocument> parseManifestDocument(std::string_view body);

// Fails with the first problem: not an object (or positional array), a repeated or missing field, a
// value of the wrong type, a bad version, date or URL, or a dynamic manifest without url or signature.
Result<UpdateManifest> readUpdateManifest(const ManifestDocument& document, const ManifestGrammars& grammars);

}  // namespace palumeno
