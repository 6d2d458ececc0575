// The engine's profile settings file, as the host finds it on disk before each start, fed whatever the fuzzer
// makes. The host must never crash or throw on it, must leave a file the engine can read, with the settings
// the host needs, and must write nowhere but the profile's own folder (under a temp folder made for this run).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/linux/profile_preferences.hpp"
#include "temp_root.hpp"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path profile = palumeno::fuzz::tempRoot() / "profile";
  const fs::path file = profile / "Default" / "Preferences";
  fs::create_directories(file.parent_path());
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  palumeno::platform::linuxos::applyProfilePreferences(profile);
  auto written = nlohmann::json::parse(readAll(file), nullptr, false);
  if (!written.is_object() || written["browser"]["custom_chrome_frame"] != false ||
      written["profile"]["cookie_controls_mode"] != 0)
    std::abort();
  fs::remove_all(profile);
  if (!fs::is_empty(palumeno::fuzz::tempRoot())) std::abort();  // something was written beside the profile
  return 0;
}
