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

const Json kHostSettings =
    Json::parse(R"({"browser": {"custom_chrome_frame": false}, "profile": {"cookie_controls_mode": 0}})");

TEST_F(ProfilePreferences, SetsItsSettingsAndKeepsTheRest) {
  write(R"({"browser": {"custom_chrome_frame": true, "window_placement": {"left": 4}},
            "profile": {"name": "till", "cookie_controls_mode": 2}})");
  applyProfilePreferences(root_);
  EXPECT_EQ(written(), Json::parse(R"({"browser": {"custom_chrome_frame": false, "window_placement": {"left": 4}},
                                        "profile": {"name": "till", "cookie_controls_mode": 0}})"));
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
    EXPECT_EQ(written(), Json::parse(R"({"browser": {"custom_chrome_frame": false},
                                         "profile": {"name": "till", "cookie_controls_mode": 0}})"))
        << damaged;
    write(std::string(R"({"browser": {"window_placement": {"left": 4}}, "profile": )") + damaged + "}");
    EXPECT_NO_THROW(applyProfilePreferences(root_)) << damaged;
    EXPECT_EQ(written(), Json::parse(R"({"browser": {"custom_chrome_frame": false, "window_placement": {"left": 4}},
                                         "profile": {"cookie_controls_mode": 0}})"))
        << damaged;
  }
}

}  // namespace
}  // namespace palumeno::platform::linuxos
