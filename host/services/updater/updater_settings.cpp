/*
 * Turns the updater's JSON section into checked settings, stopping at the first fault and handing
 * its message up as an Error. The three flags are read first, because one of them decides which
 * endpoint schemes pass; endpoints, pubkey, windows and linux follow. Optional settings that are
 * absent keep the defaults of their structs, while pubkey is required.
 */
#include "services/updater/updater_settings.hpp"

namespace palumeno::updater {
namespace {

using Json = nlohmann::json;

// The member under a key or its alias; both at once is a repeated field.
Result<const Json*> member(const Json& object, const char* key, const char* alias = nullptr) {
  // The returned pointer refers into `object` and must not outlive it. Success with a null pointer
  // means that neither spelling is present, so callers test for failure first and for absence
  // second. A JSON null still counts as present.
  auto it = object.find(key);
  auto other = alias ? object.find(alias) : object.end();
  if (it != object.end() && other != object.end()) return Error{std::string("duplicate field `") + key + "`"};
  if (it != object.end()) return &*it;
  if (other != object.end()) return &*other;
  return static_cast<const Json*>(nullptr);
}

std::string invalidType(const Json& value, const char* expected) {
  return std::string("invalid type: ") + value.type_name() + ", expected " + expected;
}

// An absent key and an explicit null both read as false. Anything else must be a real boolean: the
// string "true" or the number 1 is an error.
Result<bool> flag(const Json& section, const char* key, const char* alias) {
  auto found = member(section, key, alias);
  if (!found) return found.failure();
  if (!*found || (*found)->is_null()) return false;
  if (!(*found)->is_boolean()) return Error{invalidType(**found, "a boolean")};
  return (*found)->get<bool>();
}

Result<std::vector<std::string>> strings(const Json& value) {
  if (!value.is_array()) return Error{invalidType(value, "a sequence")};
  std::vector<std::string> texts;
  // One element of the wrong type fails the whole list; an empty array gives an empty list.
  for (const auto& item : value) {
    if (!item.is_string()) return Error{invalidType(item, "a string")};
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<WindowsInstallSettings> windowsSettings(const Json& value) {
  if (!value.is_object()) return Error{invalidType(value, "struct WindowsConfig")};
  WindowsInstallSettings settings;
  auto mode = member(value, "installMode", "install-mode");
  if (!mode) return mode.failure();
  // Unlike the flags, an explicit null is not treated as absent here: it fails as a wrong type
  // instead of keeping the default mode.
  if (*mode) {
    if (!(*mode)->is_string()) return Error{invalidType(**mode, "a string")};
    auto word = (*mode)->get<std::string>();
    auto known = installModeFromWord(word);
    if (!known) return Error{"unknown variant `" + word + "`, expected one of `basicUi`, `quiet`, `passive`"};
    settings.installMode = *known;
  }
  auto args = member(value, "installerArgs", "installer-args");
  if (!args) return args.failure();
  if (*args) {
    auto texts = strings(**args);
    if (!texts) return texts.failure();
    settings.installerArgs = std::move(*texts);
  }
  return settings;
}

Result<LinuxInstallSettings> linuxSettings(const Json& value) {
  if (!value.is_object()) return Error{invalidType(value, "struct LinuxConfig")};
  LinuxInstallSettings settings;
  auto command = member(value, "installCommand", "install-command");
  if (!command) return command.failure();
  if (*command) {
    auto texts = strings(**command);
    if (!texts) return texts.failure();
    // A given command replaces the default list whole. Its first element is the program, so both
    // [] and [""] are refused, while later elements may be empty.
    if (texts->empty() || texts->front().empty()) return Error{"`installCommand` must name a program"};
    settings.installCommand = std::move(*texts);
  }
  return settings;
}

}  // namespace

Result<UpdaterSettings> readUpdaterSettings(const Json& section) {
  if (!section.is_object()) return Error{invalidType(section, "struct Config")};
  UpdaterSettings settings;
  struct Flag {
    const char* key;
    const char* alias;
    bool UpdaterSettings::*field;
  };
  // Each row ties both spellings of a key to a member pointer, which lets the loop store the value
  // without naming the field.
  static constexpr Flag kFlags[] = {
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       &UpdaterSettings::dangerousInsecureTransportProtocol},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs", &UpdaterSettings::dangerousAcceptInvalidCerts},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       &UpdaterSettings::dangerousAcceptInvalidHostnames},
  };
  for (const auto& f : kFlags) {
    auto value = flag(section, f.key, f.alias);
    if (!value) return value.failure();
    settings.*f.field = *value;
  }

  if (auto endpoints = section.find("endpoints"); endpoints != section.end() && !endpoints->is_null()) {
    auto texts = strings(*endpoints);
    if (!texts) return texts.failure();
    for (const auto& text : *texts) {
      auto url = parseAbsoluteUrl(text);
      if (!url) return url.failure();
      // While the flag is false, one http entry among several https ones fails the entire read
      // rather than being skipped.
      if (url->scheme != "https" && !settings.dangerousInsecureTransportProtocol)
        return Error{"The configured updater endpoint must use a secure protocol like `https`."};
      settings.endpoints.push_back(std::move(*url));
    }
  }

  auto pubkey = section.find("pubkey");
  if (pubkey == section.end()) return Error{"missing field `pubkey`"};
  // A null lands here as a wrong type, not as a missing field. The text is stored undecoded.
  if (!pubkey->is_string()) return Error{invalidType(*pubkey, "a string")};
  settings.pubkey = pubkey->get<std::string>();

  // Absent or null leaves the optional empty, whereas {} gives a value with the default mode and
  // no arguments.
  if (auto windows = section.find("windows"); windows != section.end() && !windows->is_null()) {
    auto read = windowsSettings(*windows);
    if (!read) return read.failure();
    settings.windows = std::move(*read);
  }
  if (auto found = section.find("linux"); found != section.end() && !found->is_null()) {
    auto read = linuxSettings(*found);
    if (!read) return read.failure();
    settings.linuxInstall = std::move(*read);
  }
  return settings;
}

}  // namespace palumeno::updater
