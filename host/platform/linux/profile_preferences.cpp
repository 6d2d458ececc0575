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
  const char* section;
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
};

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

void applyProfilePreferences(const std::filesystem::path& profileDir) {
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
    Json& section = preferences[setting.section];
    if (!section.is_object()) {
      if (!section.is_null())
        std::cerr << "The web view's settings file " << file.string() << " held damaged " << setting.sectionHolds
                  << "; they are reset. Everything else in it is kept." << std::endl;
      section = Json::object();
    }
    section[setting.name] = setting.value;
  }
  writeReplacing(file, preferences);
}

}  // namespace palumeno::platform::linuxos
