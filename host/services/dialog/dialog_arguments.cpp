/*
 * Turns the JSON arguments of a dialog call into checked request values. Each reader hands back a
 * Result, and the first fault ends the request and becomes the caller's failure, so a half-filled
 * request never gets out. The open and save paths meet in the reader of common options, which
 * receives the picker mode already chosen and then asks the file system where the picker should
 * start. Message requests take their own path, through the icon and button readers. Nothing is
 * kept between calls except two constant name tables.
 */
#include "services/dialog/dialog_arguments.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <system_error>

#include "support/ascii.hpp"

namespace palumeno::dialog {
namespace {

using bridge::Json;

// A member that is present and not null: absent and null mean the same to every optional key here.
const Json* member(const Json& object, const std::string& name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  // The pointer leads into `object` itself, so it is good only while that value lives and is not
  // modified.
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// An optional member of type T. A fault names the command's argument and, inside the options, the key.
template <typename T>
Result<std::optional<T>> optional(const bridge::Call& call, const std::string& argument, const Json& object,
                                  const std::string& name) {
  const Json* value = member(object, name);
  if (!value) return std::optional<T>();
  // `get` throws when the JSON type does not fit T; the catch turns that into a Result, so a wrong
  // type from the page does not leave here as an exception. With "yes" for `multiple`, the message
  // starts with "`multiple`: ".
  try {
    return std::optional<T>(value->get<T>());
  } catch (const Json::exception& e) {
    return call.argumentError(argument, argument == name ? e.what() : "`" + name + "`: " + e.what());
  }
}

const std::map<std::string, ButtonSet, std::less<>>& unitSets() {
  // Built on the first call and constant afterwards. Names match exactly, so "ok" is not found.
  static const std::map<std::string, ButtonSet, std::less<>> table = {{"Ok", ButtonSet::Ok},
                                                                      {"OkCancel", ButtonSet::OkCancel},
                                                                      {"YesNo", ButtonSet::YesNo},
                                                                      {"YesNoCancel", ButtonSet::YesNoCancel}};
  return table;
}

// Kept apart from the unit names because the JSON form differs: these names are object keys that
// carry labels, and a bare string "OkCustom" is refused.
const std::map<std::string, ButtonSet, std::less<>>& customSets() {
  static const std::map<std::string, ButtonSet, std::less<>> table = {
      {"OkCustom", ButtonSet::OkCustom},
      {"OkCancelCustom", ButtonSet::OkCancelCustom},
      {"YesNoCancelCustom", ButtonSet::YesNoCancelCustom}};
  return table;
}

constexpr char kButtonForms[] =
    "expected one of \"Ok\", \"OkCancel\", \"YesNo\", \"YesNoCancel\", {\"OkCustom\": label}, "
    "{\"OkCancelCustom\": [ok, cancel]} or {\"YesNoCancelCustom\": [yes, no, cancel]}";

// The labels of a custom set: one label as a string, several as an array of exactly that many strings.
Result<std::vector<std::string>> customLabels(const bridge::Call& call, const std::string& name, const Json& value,
                                              std::size_t count) {
  // A single label must be a bare string: {"OkCustom": "Fine"} is taken, {"OkCustom": ["Fine"]} is
  // not.
  if (count == 1) {
    if (!value.is_string()) return call.argumentError("buttons", name + " takes one label, a string");
    return std::vector<std::string>{value.get<std::string>()};
  }
  auto labelText = std::to_string(count) + " labels";
  // The array test has to stay: an object with two string members also has size 2 and would pass
  // the other two tests.
  if (!value.is_array() || value.size() != count || !std::ranges::all_of(value, &Json::is_string))
    return call.argumentError("buttons", name + " takes an array of " + labelText + ", each a string");
  return value.get<std::vector<std::string>>();
}

struct Filter {
  std::string name;
  std::vector<std::string> extensions;
};

// Absent or null `filters` gives an empty list, and the first faulty filter ends the reading.
// Because `member` hides nulls, a null `name` is reported as missing, not as a wrong type.
Result<std::vector<Filter>> readFilters(const bridge::Call& call, const Json& options) {
  const Json* filters = member(options, "filters");
  if (!filters) return std::vector<Filter>();
  if (!filters->is_array()) return call.argumentError("options", "`filters`: expected an array of filters");
  std::vector<Filter> read;
  for (const Json& filter : *filters) {
    // One filter is pushed per completed round, so the size of `read` is the index of the current
    // one: a fault in the second filter says `filters[1]`.
    auto where = "`filters[" + std::to_string(read.size()) + "]`: ";
    if (!filter.is_object())
      return call.argumentError("options", where + "expected an object with name and extensions");
    const Json* name = member(filter, "name");
    const Json* extensions = member(filter, "extensions");
    if (!name) return call.argumentError("options", where + "missing field `name`");
    if (!extensions) return call.argumentError("options", where + "missing field `extensions`");
    if (!name->is_string()) return call.argumentError("options", where + "`name` must be a string");
    if (!extensions->is_array() || !std::ranges::all_of(*extensions, &Json::is_string))
      return call.argumentError("options", where + "`extensions` must be an array of strings");
    read.push_back({name->get<std::string>(), extensions->get<std::vector<std::string>>()});
  }
  return read;
}

// A key that takes one of a few names.
Result<Unit> oneOf(const bridge::Call& call, const Json& options, const std::string& name,
                   std::initializer_list<std::string_view> allowed) {
  // A wrong type skips the lambda and keeps its own fault; an absent key passes. The comparison is
  // case-sensitive.
  return optional<std::string>(call, "options", options, name).and_then([&](const auto& value) -> Result<Unit> {
    if (value && std::ranges::find(allowed, std::string_view(*value)) == allowed.end())
      return call.argumentError("options", "`" + name + "`: unknown value \"" + *value + "\"");
    return Unit{};
  });
}

// The keys both pickers share, checked and applied.
Result<platform::FilePickerSpec> commonOptions(const bridge::Call& call, const Json& options,
                                               platform::FilePickerMode mode) {
  platform::FilePickerSpec picker;
  picker.mode = mode;
  auto title = optional<std::string>(call, "options", options, "title");
  if (!title) return title.failure();
  picker.title = *title;
  auto filters = readFilters(call, options);
  if (!filters) return filters.failure();
  auto defaultPath = optional<std::string>(call, "options", options, "defaultPath");
  if (!defaultPath) return defaultPath.failure();
  auto canCreate = optional<bool>(call, "options", options, "canCreateDirectories");
  if (!canCreate) return canCreate.failure();

  using Mode = platform::FilePickerMode;
  bool folders = mode == Mode::OneFolder || mode == Mode::SeveralFolders;
  // Folder pickers drop the filters, but only after they were read, so a malformed filter still
  // fails the call.
  if (!folders) {
    for (auto& filter : *filters) picker.types.push_back({std::move(filter.name), std::move(filter.extensions)});
    // Read from `picker.types`, since the loop has moved the strings out of `filters`. Only the
    // first filter counts: with extensions ["png", "jpg"] the default is "png", and if its list is
    // empty no later filter is tried.
    if (!picker.types.empty() && !picker.types.front().extensions.empty())
      picker.defaultExtension = picker.types.front().extensions.front();
  }
  // The first star opens the Result, the second the optional inside it.
  if (*defaultPath) {
    auto place = startPlace(**defaultPath);
    picker.folder = std::move(place.folder);
    // A folder picker keeps the parent but not the name: for a missing `/work/new` it starts in
    // `/work` and proposes nothing.
    if (!folders) picker.fileName = std::move(place.fileName);
  }
  return picker;
}

// The single argument `options`, an object.
Result<Json> optionsArgument(const bridge::Call& call) {
  return call.arg<Json>("options").and_then([&](Json options) -> Result<Json> {
    if (!options.is_object()) return call.argumentError("options", "expected an object of dialog options");
    return options;
  });
}

}  // namespace

platform::DialogIcon iconForKind(const std::string& kind) {
  std::string lower = asciiLowerText(kind);
  if (lower == "warning") return platform::DialogIcon::Warning;
  if (lower == "error") return platform::DialogIcon::Error;
  return platform::DialogIcon::Info;
}

Result<MessageButtons> readButtons(const bridge::Call& call, const Json& value) {
  if (value.is_string()) {
    auto unit = unitSets().find(value.get<std::string>());
    if (unit == unitSets().end()) return call.argumentError("buttons", kButtonForms);
    return MessageButtons{unit->second, {}};
  }
  // Exactly one key is required before `begin()` is read, so an empty object never gets that far
  // and two sets at once are refused.
  if (!value.is_object() || value.size() != 1) return call.argumentError("buttons", kButtonForms);
  auto custom = customSets().find(value.begin().key());
  if (custom == customSets().end()) return call.argumentError("buttons", kButtonForms);
  // The set found decides how many labels are demanded; the result is built only when they pass.
  return customLabels(call, custom->first, value.begin().value(), labelCount(custom->second))
      .transform([&](std::vector<std::string> labels) {
        return MessageButtons{custom->second, std::move(labels)};
      });
}

Result<MessageRequest> messageRequest(const bridge::Call& call, const std::string& defaultTitle) {
  const Json& args = call.args();
  MessageRequest request;
  auto title = optional<std::string>(call, "title", args, "title");
  if (!title) return title.failure();
  // Only an absent or null title falls back to the default; an empty string stays as the title.
  request.title = title->value_or(defaultTitle);
  auto message = call.arg<std::string>("message");
  if (!message) return message.failure();
  request.message = std::move(*message);
  auto kind = optional<std::string>(call, "kind", args, "kind");
  if (!kind) return kind.failure();
  request.icon = iconForKind(kind->value_or(""));
  // Without `buttons`, the request keeps the default set of MessageButtons.
  if (const Json* buttons = member(args, "buttons")) {
    auto read = readButtons(call, *buttons);
    if (!read) return read.failure();
    request.buttons = std::move(*read);
  }
  return request;
}

Result<platform::FilePickerSpec> openRequest(const bridge::Call& call) {
  auto options = optionsArgument(call);
  if (!options) return options.failure();
  auto multiple = optional<bool>(call, "options", *options, "multiple");
  if (!multiple) return multiple.failure();
  auto directory = optional<bool>(call, "options", *options, "directory");
  if (!directory) return directory.failure();
  // Read and checked, though they change nothing on a desktop picker.
  auto recursive = optional<bool>(call, "options", *options, "recursive");
  if (!recursive) return recursive.failure();
  if (auto picker = oneOf(call, *options, "pickerMode", {"document", "media", "image", "video"}); !picker)
    return picker.failure();
  if (auto access = oneOf(call, *options, "fileAccessMode", {"copy", "scoped"}); !access) return access.failure();
  using Mode = platform::FilePickerMode;
  bool several = multiple->value_or(false);
  // `directory` picks folders or files and `multiple` one or several; both count as false when
  // absent. {"directory": true} alone gives OneFolder.
  Mode mode = directory->value_or(false) ? (several ? Mode::SeveralFolders : Mode::OneFolder)
                                         : (several ? Mode::SeveralFiles : Mode::OneFile);
  return commonOptions(call, *options, mode);
}

// Only the shared keys are read here, so `multiple` or `directory` in a save call is neither
// checked nor used.
Result<platform::FilePickerSpec> saveRequest(const bridge::Call& call) {
  return optionsArgument(call).and_then(
      [&](const Json& options) { return commonOptions(call, options, platform::FilePickerMode::Save); });
}

StartPlace startPlace(const std::string& defaultPath) {
  // Rebuilt from its components: repeated separators, "." components and a trailing separator go.
  std::filesystem::path path;
  for (const auto& part : std::filesystem::path(defaultPath)) {
    // A trailing separator shows up as an empty last component; appending it would put the
    // separator back and leave `filename()` empty below.
    if (part.empty() || part == ".") continue;
    path /= part;
  }
  std::error_code error;
  // With the error code this overload does not throw; a path that cannot be examined counts as no
  // folder and is split below.
  if (std::filesystem::is_directory(path, error)) return {path, std::nullopt};
  // An existing file or nothing at all: its folder, when it names one, and its name.
  auto name = path.filename();
  // ".." is no name to propose, and a bare root has none; such paths stay whole and become the
  // folder at the end.
  if (!name.empty() && name != "..") {
    auto parent = path.parent_path();
    // For `/tmp//a/./b.txt` the folder is `/tmp/a` and the name `b.txt`; for a bare `b.txt` the
    // folder is left unset.
    return {parent.empty() ? std::nullopt : std::optional(parent), name.string()};
  }
  // An empty text or "." leaves no components, so neither folder nor name is set.
  return {path.empty() ? std::nullopt : std::optional(path), std::nullopt};
}

}  // namespace palumeno::dialog
