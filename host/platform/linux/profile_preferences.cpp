#include "platform/linux/profile_preferences.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/json_depth.hpp"

namespace palumeno::platform::linuxos {
namespace {

using Json = nlohmann::json;

struct HostSetting {
  const char* section;  // none: the setting stands at the top of the file
  const char* name;
  Json value;
  const char* sectionHolds;  // for the message when the section is damaged
};

// What the host needs of the engine, each in a section of the file.
const HostSetting kHostSettings[] = {
    // The window has the system's frame, so that its caption is the one the host gives it.
    {"browser", "custom_chrome_frame", false, "window settings"},
    // Cookies of other sites than the page's own are taken (0: no cookie is refused for being a third party's).
    // The framed service keeps its session in such cookies, as a site framed by another must; the engine's
    // default refuses them, for every site, framed or not.
    {"profile", "cookie_controls_mode", 0, "profile settings"},
    // Several cashiers share the till's profile: no password is offered to be saved, filled or signed in with.
    {nullptr, "credentials_enable_service", false, nullptr},
    {nullptr, "credentials_enable_autosignin", false, nullptr},
    // A card number typed at a till is the customer's: never kept, and no offer to keep it.
    {"autofill", "credit_card_enabled", false, "form settings"},
    // No page may ask to handle web+ links: the engine's prompt for it never shows.
    {"custom_handlers", "enabled", false, "link handler settings"},
    // No offer to translate the shop's pages, in whatever language the engine runs.
    {"translate", "enabled", false, "translation settings"},
    // No spelling marks and suggestions of the engine's in the fields of the till.
    {"browser", "enable_spellchecking", false, "window settings"},
};

// The engine's setting for each permission it keeps per top origin; a permission it grants anyway has none.
struct GrantSetting {
  const char* permission;
  const char* setting;
};
const GrantSetting kGrantSettings[] = {
    {"camera", "media_stream_camera"},
    {"microphone", "media_stream_mic"},
    {"clipboard-read", "clipboard"},
};

// A grant is kept as the engine's own setting for the top origin, not as a protocol override: the engine then
// hands it to a frame only as far as the frames' Permissions-Policy delegates it, where an override would reach
// every frame under the top document.
void writeGrants(Json& preferences, const std::vector<PermissionGrant>& grants) {
  if (grants.empty()) return;  // the file stays as the user's engine left it
  Json& settings = preferences["profile"]["content_settings"];
  if (!settings.is_object()) settings = Json::object();
  Json& exceptions = settings["exceptions"];
  if (!exceptions.is_object()) exceptions = Json::object();
  for (const auto& grant : grants)
    for (const auto& name : grant.names)
      for (const auto& known : kGrantSettings)
        if (name == known.permission) {
          Json& type = exceptions[known.setting];
          if (!type.is_object()) type = Json::object();
          // The engine's pattern for an origin names its port; "*" is any embedder, the setting 1 allows.
          std::string origin = grant.topOrigin;
          if (origin.rfind("http://", 0) == 0 && origin.find(':', 7) == std::string::npos) origin += ":80";
          if (origin.rfind("https://", 0) == 0 && origin.find(':', 8) == std::string::npos) origin += ":443";
          type[origin + ",*"] = {{"setting", 1}};
        }
}

void writeReplacing(const std::filesystem::path& file, const Json& preferences) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temporary = file;
  temporary += ".palumeno";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << preferences.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (!out) return;
  }
  std::filesystem::rename(temporary, file, ec);
}

}  // namespace

void applyProfilePreferences(const std::filesystem::path& profileDir, const std::vector<PermissionGrant>& grants) {
  std::filesystem::path file = profileDir / "Default" / "Preferences";
  Json preferences = Json::object();
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    // The engine writes it a few levels deep; a file nested deeper than the host reads is as good as damaged.
    preferences = jsonDepthWithin(text.str()) ? Json::parse(text.str(), nullptr, false) : Json();
    if (!preferences.is_object()) {
      // Unreadable as it is, by the engine too; kept aside, and a fresh one holds what the host needs.
      std::filesystem::path aside = file;
      aside += ".damaged";
      std::error_code ec;
      std::filesystem::rename(file, aside, ec);
      std::cerr << "The web view's settings file " << file.string() << " was damaged; it is kept as " << aside.string()
                << " and a new one is used. Cookies and stored data are untouched." << std::endl;
      preferences = Json::object();
    }
  }
  for (const auto& setting : kHostSettings) {
    if (!setting.section) {
      preferences[setting.name] = setting.value;
      continue;
    }
    Json& section = preferences[setting.section];
    if (!section.is_object()) {
      if (!section.is_null())
        std::cerr << "The web view's settings file " << file.string() << " held damaged " << setting.sectionHolds
                  << "; they are reset. Everything else in it is kept." << std::endl;
      section = Json::object();
    }
    section[setting.name] = setting.value;
  }
  writeGrants(preferences, grants);
  writeReplacing(file, preferences);
}

}  // namespace palumeno::platform::linuxos
