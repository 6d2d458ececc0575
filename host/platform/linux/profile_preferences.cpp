#include "platform/linux/profile_preferences.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/json_depth.hpp"

namespace palumeno::platform::linuxos {
namespace {

using Json = nlohmann::json;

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
  Json& browser = preferences["browser"];
  if (!browser.is_object()) {
    if (!browser.is_null())
      std::cerr << "The web view's settings file " << file.string()
                << " held damaged window settings; they are reset. Everything else in it is kept." << std::endl;
    browser = Json::object();
  }
  browser["custom_chrome_frame"] = false;
  writeReplacing(file, preferences);
}

}  // namespace palumeno::platform::linuxos
