#pragma once
// Fresh folders of a test's, a benchmark's or a fuzz run's own, under the system's temporary folder (TMPDIR).
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>

namespace palumeno::testing {

// A new empty folder whose name starts with `prefix`, made only for the caller; empty when none could be made.
inline std::filesystem::path freshFolder(std::string_view prefix) {
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
#ifdef _WIN32
  // No mkdtemp: a random name that create_directory finds free (it fails on anything already there). The user's
  // temporary folder is the user's alone.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(prefix) + "-";
    for (int i = 0; i < 6; ++i) name.push_back("abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36]);
    if (std::filesystem::create_directory(temp / name, ec)) return temp / name;
    if (ec) return {};
  }
  return {};
#else
  std::string pattern = (temp / (std::string(prefix) + "-XXXXXX")).string();
  return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
#endif
}

// A fresh folder that goes away with its owner: a test, or a suite that keeps one across its tests.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "palumeno-test") : path_(freshFolder(prefix)) {
    if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace palumeno::testing
