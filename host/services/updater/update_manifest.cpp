/*
 * Turns an update endpoint's JSON answer into a checked manifest, in two steps. The first limits
 * size and depth, parses the text and notes fields given twice while parsing, since the finished
 * JSON object keeps one value per key. The second reads the records out of that document field by
 * field and stops at the first problem. Both steps use the same field tables, which hold each
 * field's names, aliases and position, so an alias means the same field to both.
 */
#include "services/updater/update_manifest.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <span>
#include <vector>

#include "support/json_depth.hpp"
#include "support/url.hpp"

namespace palumeno {
namespace {

constexpr std::size_t kMaxBodyBytes = 1 << 20;
constexpr std::size_t kMaxDepth = 32;

// A record's fields in positional order (for a record sent as an array); the first name is the
// field's own, the others its aliases.
using Field = std::vector<std::string_view>;
const std::array<Field, 6> kManifestFields = {
    {{"version", "name"}, {"notes"}, {"pub_date"}, {"platforms"}, {"url"}, {"signature"}}};
const std::array<Field, 2> kEntryFields = {{{"url"}, {"signature"}}};
// Indexes into the tables above, so enumerators and rows must stay in the same order. kPlatforms
// is 3, which is also the fourth element of a manifest sent as an array.
enum ManifestField { kVersion, kNotes, kPubDate, kPlatforms, kUrl, kSignature };
enum EntryField { kEntryUrl, kEntrySignature };

// Answers the address of the table row, which serves as the field's identity: "version" and "name"
// give the same pointer. Null when no row has the name.
const Field* fieldNamed(std::span<const Field> fields, std::string_view name) {
  auto it = std::ranges::find_if(fields, [&](const Field& field) { return std::ranges::count(field, name) > 0; });
  return it == fields.end() ? nullptr : &*it;
}

// Which record an object of the body is, from where it sits: the manifest at the top, the platform
// map under its "platforms", the entries in that map.
enum class Role { Manifest, Platforms, Entry, Other };

// One for each object or array that is open at the current point of the parse, the innermost last.
struct Frame {
  Role role;
  std::string key;  // the last key read in this object
  std::set<const Field*> seen;
};

// The platform map and unrelated objects have no fields, so looking up their keys finds nothing
// and a repeated key there is not recorded.
std::span<const Field> fieldsOf(Role role) {
  if (role == Role::Manifest) return kManifestFields;
  if (role == Role::Entry) return kEntryFields;
  return {};
}

// The parent's last key tells which value is starting. In {"platforms": {"linux": {...}}} the
// outer object is the manifest, the next the platform map and the innermost an entry. Below
// Role::Other everything is Other.
Role childRole(const Frame& parent) {
  if (parent.role == Role::Manifest && fieldNamed(kManifestFields, parent.key) == &kManifestFields[kPlatforms]) {
    return Role::Platforms;
  }
  return parent.role == Role::Platforms ? Role::Entry : Role::Other;
}

std::string_view kindOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer";
    case Json::value_t::number_float:
      return "floating point";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown value";
  }
}

// A manifest with "version": 5 gives "invalid type: integer, expected a string".
Error invalidType(const Json& value, std::string_view expected) {
  return Error{"invalid type: " + std::string(kindOf(value)) + ", expected " + std::string(expected)};
}

// The record's values by field, null where absent, from an object or a positional array.
Result<std::vector<const Json*>> valuesOf(const Json& record, std::span<const Field> fields, std::string_view what) {
  // One slot per field, so callers can index with the enums. The pointers lead into the record,
  // which must outlive them.
  std::vector<const Json*> values(fields.size(), nullptr);
  if (record.is_array()) {
    // A positional record cannot leave out trailing fields: two elements for a manifest give
    // "invalid length 2, expected struct UpdateManifest with 6 elements". A field without a value
    // is sent as null.
    if (record.size() != fields.size()) {
      return Error{"invalid length " + std::to_string(record.size()) + ", expected " + std::string(what) + " with " +
                   std::to_string(fields.size()) + " elements"};
    }
    for (std::size_t i = 0; i < fields.size(); ++i) values[i] = &record[i];
    return values;
  }
  if (!record.is_object()) return invalidType(record, what);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The search goes on after a match, so an object with both "version" and "name" fails as a
    // duplicate of `version`. Keys that match no field are ignored.
    for (std::string_view name : fields[i]) {
      auto it = record.find(name);
      if (it == record.end()) continue;
      if (values[i] != nullptr) return Error{"duplicate field `" + std::string(fields[i][0]) + "`"};
      values[i] = &*it;
    }
  }
  return values;
}

// An optional string: absent and null both mean none.
Result<std::optional<std::string>> optionalString(const Json* value) {
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return invalidType(*value, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::optional<std::string>> optionalUrl(const Json* value) {
  auto text = optionalString(value);
  // Passes on both a failed read and an absent value unchanged; only actual text is parsed as a
  // URL.
  if (!text || !*text) return text;
  auto url = parseAbsoluteUrl(**text);
  if (!url) return url.failure();
  return std::optional<std::string>(url->href());
}

// Moves a value that was read into its place; the read's error when it failed.
template <typename T>
std::optional<Error> into(T& place, Result<T> read) {
  if (!read) return read.failure();
  place = *std::move(read);
  return std::nullopt;
}

Result<PlatformEntry> readEntry(const Json& record) {
  std::vector<const Json*> values;
  std::optional<std::string> url, signature;
  // Types are checked before absence: an entry with no url and a number as its signature reports
  // the signature's type, not the missing url.
  if (auto error = into(values, valuesOf(record, kEntryFields, "struct PlatformEntry"))) return *error;
  if (auto error = into(url, optionalUrl(values[kEntryUrl]))) return *error;
  if (auto error = into(signature, optionalString(values[kEntrySignature]))) return *error;
  // A null url or signature ends up here too, since optionalString reads null as none.
  if (!url) return Error{"missing field `url`"};
  if (!signature) return Error{"missing field `signature`"};
  return PlatformEntry{*url, *signature};
}

Result<std::optional<std::map<std::string, PlatformEntry>>> readPlatforms(const Json* value) {
  // None here is what later makes the manifest a dynamic one.
  if (value == nullptr || value->is_null()) return std::optional<std::map<std::string, PlatformEntry>>();
  if (!value->is_object()) return invalidType(*value, "a map");
  std::map<std::string, PlatformEntry> platforms;
  // One bad entry fails the whole manifest, whichever platform it is for.
  for (const auto& [key, record] : value->items()) {
    auto entry = readEntry(record);
    if (!entry) return entry.failure();
    platforms.emplace(key, *std::move(entry));
  }
  return std::optional(std::move(platforms));
}

Result<std::string> readVersion(const Json* value, const ManifestGrammars& grammars) {
  // Only absence counts as missing; unlike the optional strings, a null version is a type error.
  if (value == nullptr) return Error{"missing field `version`"};
  if (!value->is_string()) return invalidType(*value, "a string");
  std::string version = value->get<std::string>();
  // "vv1.2.0" becomes "1.2.0". Text made only of "v"s finds no other character, so the count is
  // cut to its length and an empty string goes on to the grammar.
  version.erase(0, std::min(version.find_first_not_of('v'), version.size()));
  if (auto valid = grammars.version(version); !valid) return valid.failure();
  return version;
}

Result<std::optional<std::string>> readPubDate(const Json* value, const ManifestGrammars& grammars) {
  auto date = optionalString(value);
  if (date && *date) {
    // The grammar only judges the date; the text is kept as it was sent.
    if (auto valid = grammars.date(**date); !valid) return Error{"invalid value for `pub_date`: " + valid.error()};
  }
  return date;
}

}  // namespace

std::optional<ManifestDocument> parseManifestDocument(std::string_view body) {
  // Both limits are tested on the raw text, before the parser builds any values.
  if (body.size() > kMaxBodyBytes || !jsonDepthWithin(body, kMaxDepth)) return std::nullopt;
  ManifestDocument document;
  std::vector<Frame> frames;
  const auto track = [&](int, Json::parse_event_t event, Json& parsed) {
    using Event = Json::parse_event_t;
    if (event == Event::object_start || event == Event::array_start) {
      // Worked out before the push, while the last frame is still the parent.
      const Role role = frames.empty() ? Role::Manifest : childRole(frames.back());
      // An array gets a frame as well, so that each end event pops the frame its start pushed, but
      // nothing is tracked in it.
      frames.push_back({event == Event::object_start ? role : Role::Other, {}, {}});
    } else if (event == Event::object_end || event == Event::array_end) {
      frames.pop_back();
    } else if (event == Event::key) {
      Frame& frame = frames.back();
      frame.key = parsed.get<std::string>();
      const Field* field = fieldNamed(fieldsOf(frame.role), frame.key);
      // A failed insert means the field was already seen in this object. Only the first repeat is
      // kept, under the field's own name even if an alias was used.
      if (field != nullptr && !frame.seen.insert(field).second && !document.repeatedField) {
        document.repeatedField = std::string((*field)[0]);
      }
    }
    // False would make the parser drop the value; the callback only watches, so everything is
    // kept.
    return true;
  };
  // The last argument turns exceptions off, so broken JSON comes back as a discarded value.
  document.json = Json::parse(body, track, false);
  if (document.json.is_discarded()) return std::nullopt;
  return document;
}

Result<UpdateManifest> readUpdateManifest(const ManifestDocument& document, const ManifestGrammars& grammars) {
  // Comes first because the parsed JSON no longer shows the repeat.
  if (document.repeatedField) return Error{"duplicate field `" + *document.repeatedField + "`"};
  std::vector<const Json*> values;
  UpdateManifest manifest;
  std::optional<std::string> url, signature;
  if (auto error = into(values, valuesOf(document.json, kManifestFields, "struct UpdateManifest"))) return *error;
  if (auto error = into(manifest.version, readVersion(values[kVersion], grammars))) return *error;
  if (auto error = into(manifest.notes, optionalString(values[kNotes]))) return *error;
  if (auto error = into(manifest.pubDate, readPubDate(values[kPubDate], grammars))) return *error;
  if (auto error = into(manifest.platforms, readPlatforms(values[kPlatforms]))) return *error;
  if (auto error = into(url, optionalUrl(values[kUrl]))) return *error;
  if (auto error = into(signature, optionalString(values[kSignature]))) return *error;
  // Even an empty platform map makes the manifest static. A top-level url and signature were still
  // checked above, so a malformed one fails, but they are not carried over.
  if (manifest.platforms) return manifest;
  if (!url) return Error{"the `url` field was not set on the updater response"};
  if (!signature) return Error{"the `signature` field was not set on the updater response"};
  manifest.download = PlatformEntry{*url, *signature};
  return manifest;
}

}  // namespace palumeno
