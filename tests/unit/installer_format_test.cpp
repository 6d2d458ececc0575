#include "services/updater/installer_format.hpp"

#include <gtest/gtest.h>

#include "fails_with.hpp"

#include <optional>

namespace palumeno {
namespace {

using namespace std::string_literals;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The first member header of an ar archive: name, mtime, uid, gid, mode, size, then "`\n".
std::string arArchive(const std::string& name, const std::string& end = "`\n") {
  std::string header = name;
  header.resize(16, ' ');
  header += "1797406814  0     0     100644  4         ";
  return "!<arch>\n" + header + end + "2.0\n";
}

constexpr std::optional<InstallerFormat> kRefused = std::nullopt;

TEST(RecogniseInstaller, ByFirstBytesAndTarget) {
  const struct {
    std::string name;
    std::string bytes;
    std::optional<InstallerFormat> onWindows;
    std::optional<InstallerFormat> onLinux;
  } kCases[] = {
      {"empty", "", kRefused, kRefused},
      {"one byte of MZ", "M", kRefused, kRefused},
      {"exe", "MZ", InstallerFormat::Nsis, kRefused},
      {"exe with body", "MZ\x90\0\x03\0\0\0"s, InstallerFormat::Nsis, kRefused},
      {"zip local header", "PK\x03\x04\x14\0"s, InstallerFormat::Zip, InstallerFormat::Zip},
      {"empty zip", "PK\x05\x06"s + std::string(18, '\0'), InstallerFormat::Zip, InstallerFormat::Zip},
      {"spanned zip", "PK\x07\x08"s, InstallerFormat::Zip, InstallerFormat::Zip},
      {"spanned zip marker", "PK00PK\x03\x04"s, InstallerFormat::Zip, InstallerFormat::Zip},
      {"zip header cut short", "PK\x03", kRefused, kRefused},
      {"PK then other bytes", "PK\x01\x02", kRefused, kRefused},
      {"spanned marker cut short", "PK00PK\x03", kRefused, kRefused},
      {"msi", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", InstallerFormat::Msi, kRefused},
      {"msi cut short", "\xD0\xCF\x11\xE0\xA1\xB1\x1A", kRefused, kRefused},
      {"deb", arArchive("debian-binary"), kRefused, InstallerFormat::Deb},
      {"deb, System V name", arArchive("debian-binary/"), kRefused, InstallerFormat::Deb},
      {"ar of something else", arArchive("control.tar.xz"), kRefused, kRefused},
      {"ar, name with a suffix", arArchive("debian-binaryx"), kRefused, kRefused},
      {"ar, bad header end", arArchive("debian-binary", "`x"), kRefused, kRefused},
      {"ar magic only", "!<arch>\n", kRefused, kRefused},
      {"ar header cut short", arArchive("debian-binary").substr(0, 67), kRefused, kRefused},
      {"shell script", "#!/bin/sh\n", kRefused, kRefused},
      {"ELF",
       "\x7F"
       "ELF\x02\x01",
       kRefused, kRefused},
      {"lower-case mz", "mz", kRefused, kRefused},
  };
  for (const auto& [name, bytes, onWindows, onLinux] : kCases) {
    const auto data = bytesOf(bytes);
    for (const auto& [target, expected] :
         {std::pair{InstallTarget::Windows, onWindows}, std::pair{InstallTarget::Linux, onLinux}}) {
      const auto format = recogniseInstaller(data, target);
      if (expected) {
        ASSERT_TRUE(format.ok()) << name << ": " << format.error();
        EXPECT_EQ(*format, *expected) << name;
      } else {
        EXPECT_TRUE(failsWith(format, "invalid updater binary format")) << name;
      }
    }
  }
}

TEST(InstallerExtension, OnePerFormat) {
  EXPECT_EQ(installerExtension(InstallerFormat::Zip), "zip");
  EXPECT_EQ(installerExtension(InstallerFormat::Nsis), "exe");
  EXPECT_EQ(installerExtension(InstallerFormat::Msi), "msi");
  EXPECT_EQ(installerExtension(InstallerFormat::Deb), "deb");
}

struct Found {
  std::size_t index;
  InstallerFormat format;
};

TEST(FindArchivedInstaller, FirstTopLevelNameWithTheTargetsExtension) {
  const struct {
    std::vector<std::string> names;
    InstallTarget target;
    std::optional<Found> found;
  } kCases[] = {
      {{"Palumeno-1.2.0-setup.exe"}, InstallTarget::Windows, Found{0, InstallerFormat::Nsis}},
      {{"readme.txt", "Palumeno.msi", "Palumeno.exe"}, InstallTarget::Windows, Found{1, InstallerFormat::Msi}},
      {{"readme.txt", "Palumeno.exe", "Palumeno.msi"}, InstallTarget::Windows, Found{1, InstallerFormat::Nsis}},
      {{"palumeno_1.2.0_amd64.deb"}, InstallTarget::Linux, Found{0, InstallerFormat::Deb}},
      {{"Palumeno.exe", "Palumeno.msi", "palumeno.deb"}, InstallTarget::Linux, Found{2, InstallerFormat::Deb}},
      {{"a.tar.msi"}, InstallTarget::Windows, Found{0, InstallerFormat::Msi}},
      {{}, InstallTarget::Windows, std::nullopt},
      {{"Setup.EXE"}, InstallTarget::Windows, std::nullopt},
      {{"setup.Msi"}, InstallTarget::Windows, std::nullopt},
      {{"palumeno.deb"}, InstallTarget::Windows, std::nullopt},
      {{"Palumeno.exe", "Palumeno.msi"}, InstallTarget::Linux, std::nullopt},
      {{"nested.zip"}, InstallTarget::Windows, std::nullopt},
      {{".exe", ".deb", "exe", "setup.", "setup.exe.txt"}, InstallTarget::Windows, std::nullopt},
      {{".deb"}, InstallTarget::Linux, std::nullopt},
  };
  for (const auto& [names, target, found] : kCases) {
    const auto installer = findArchivedInstaller(names, target);
    const std::string label = names.empty() ? "(none)" : names.front();
    if (found) {
      ASSERT_TRUE(installer.ok()) << label << ": " << installer.error();
      EXPECT_EQ(installer->index, found->index) << label;
      EXPECT_EQ(installer->format, found->format) << label;
    } else {
      EXPECT_TRUE(failsWith(installer, "binary for the current target not found in the archive")) << label;
    }
  }
}

}  // namespace
}  // namespace palumeno
