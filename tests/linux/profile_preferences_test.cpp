// The host's settings in the engine's profile: written whatever state the settings file is in, and never at the
// cost of anything else in the profile.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/linux/profile_preferences.hpp"
#include "temp_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class ProfilePreferences : public ::testing::Test {
 protected:
  ProfilePreferences() {
    fs::create_directories(root_ / "Default");
    std::ofstream(root_ / "Default/Cookies") << "cookie jar";
  }
  void write(const std::string& text) { std::ofstream(file()) << text; }
  fs::path file() const { return root_ / "Default/Preferences"; }
  std::string read(const fs::path& path) const {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  Json written() const { return Json::parse(read(file())); }
  testing::TempFolder folder_{"palumeno-prefs"};
  const fs::path& root_ = folder_.path();
};

// What the host writes into every profile: the window's frame, third-party cookies, and none of the engine's
// offers (passwords, cards, link handlers, translation, spelling).
const Json kHostSettings = Json::parse(R"({
  "browser": {"custom_chrome_frame": false, "enable_spellchecking": false},
  "profile": {"cookie_controls_mode": 0},
  "credentials_enable_service": false, "credentials_enable_autosignin": false,
  "autofill": {"credit_card_enabled": false}, "custom_handlers": {"enabled": false}, "translate": {"enabled": false}
})");

// The host's settings over what the file held besides.
Json withHostSettings(const std::string& kept) {
  Json all = Json::parse(kept);
  for (const auto& [section, value] : kHostSettings.items()) {
    if (value.is_object() && all[section].is_object())
      all[section].update(value);
    else
      all[section] = value;
  }
  return all;
}

TEST_F(ProfilePreferences, SetsItsSettingsAndKeepsTheRest) {
  write(R"({"browser": {"custom_chrome_frame": true, "window_placement": {"left": 4}},
            "profile": {"name": "till", "cookie_controls_mode": 2}})");
  applyProfilePreferences(root_);
  EXPECT_EQ(written(),
            withHostSettings(R"({"browser": {"window_placement": {"left": 4}}, "profile": {"name": "till"}})"));
  fs::remove(file());
  applyProfilePreferences(root_);  // a new profile
  EXPECT_EQ(written(), kHostSettings);
}

TEST_F(ProfilePreferences, ADamagedFileIsKeptAsideAndReplaced) {
  for (const std::string& damaged : std::vector<std::string>{"{\"browser\": ", "[1, 2]", "\"text\"", "\xff\xfe"}) {
    write(damaged);
    EXPECT_NO_THROW(applyProfilePreferences(root_)) << damaged;
    EXPECT_EQ(written(), kHostSettings) << damaged;
    EXPECT_EQ(read(root_ / "Default/Preferences.damaged"), damaged);
  }
  EXPECT_EQ(read(root_ / "Default/Cookies"), "cookie jar");
}

TEST_F(ProfilePreferences, ASectionOfTheWrongShapeIsResetAlone) {
  for (const char* damaged : {"5", "\"x\"", "[true]"}) {
    write(std::string(R"({"profile": {"name": "till"}, "browser": )") + damaged + "}");
    EXPECT_NO_THROW(applyProfilePreferences(root_)) << damaged;
    EXPECT_EQ(written(), withHostSettings(R"({"profile": {"name": "till"}})")) << damaged;
    write(std::string(R"({"browser": {"window_placement": {"left": 4}}, "profile": )") + damaged + "}");
    EXPECT_NO_THROW(applyProfilePreferences(root_)) << damaged;
    EXPECT_EQ(written(), withHostSettings(R"({"browser": {"window_placement": {"left": 4}}})")) << damaged;
  }
}

}  // namespace
}  // namespace palumeno::platform::linuxos
