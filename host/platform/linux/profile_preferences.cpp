#include "platform/linux/profile_preferences.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace palumeno::platform::linuxos {

void applyProfilePreferences(const std::filesystem::path& profileDir) {
  std::filesystem::path file = profileDir / "Default" / "Preferences";
  nlohmann::json preferences = nlohmann::json::object();
  if (std::ifstream in(file); in) {
    std::stringstream text;
    text << in.rdbuf();
    preferences = nlohmann::json::parse(text.str(), nullptr, false);
    // A damaged file is the engine's to repair; do not make it worse.
    if (!preferences.is_object()) return;
  }
  preferences["browser"]["custom_chrome_frame"] = false;
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path temporary = file;
  temporary += ".palumeno";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << preferences.dump();
    if (!out) return;
  }
  std::filesystem::rename(temporary, file, ec);
}

}  // namespace palumeno::platform::linuxos
