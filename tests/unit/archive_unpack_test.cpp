// Unpacking a ZIP installer archive: everything lands inside the folder, with every name as it was packed, and
// nothing is written outside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "services/updater/archive_unpack.hpp"
#include "temp_folder.hpp"
#include "zip_of.hpp"

namespace palumeno::updater {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using TempRoot = testing::TempFolder;
using testing::Member;
using testing::zipOf;

constexpr const char* kInstaller = "MZ installer";

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> topLevelNames(const fs::path& folder) {
  auto files = topLevelFiles(folder);
  if (!files) return {"error: " + files.error()};
  std::vector<std::string> names;
  for (const auto& file : *files) names.push_back(utf8Text(file.filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ArchiveUnpack, UnpacksFoldersAndFilesInPlace) {
  TempRoot root;
  std::vector<Member> members = {{"Palumeno.deb", kInstaller},
                                 {"docs", "", Member::Folder},
                                 {"docs/readme.txt", "till"},
                                 {"same.deb", kInstaller}};
#ifndef _WIN32
  members.push_back({"inside", "", Member::Symlink, "docs/readme.txt"});  // Windows lets only some users make links
#endif
  auto unpacked = unpackArchive(zipOf(members), root.path());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(fileText(root.path() / "docs" / "readme.txt"), "till");
  EXPECT_EQ(fileText(root.path() / "same.deb"), kInstaller);
#ifndef _WIN32
  EXPECT_EQ(fs::read_symlink(root.path() / "inside"), "docs/readme.txt");
#endif
  EXPECT_EQ(topLevelNames(root.path()), (std::vector<std::string>{"Palumeno.deb", "same.deb"}));  // no folders, links
}

// Names beyond ASCII arrive as they were packed, whatever code page the system would use for narrow text.
TEST(ArchiveUnpack, NamesKeepEveryCharacter) {
  TempRoot root;
  const std::string name = "Kasse \u00dcbergabe \u6536\u94f6 \U0001f4b6.exe";
  auto unpacked = unpackArchive(
      zipOf({{"Bel\u00e9ge", "", Member::Folder}, {"Bel\u00e9ge/\u00e9t\u00e9.txt", "x"}, {name, kInstaller}}),
      root.path());
  ASSERT_TRUE(unpacked) << unpacked.error();
  EXPECT_EQ(topLevelNames(root.path()), std::vector<std::string>{name});
  EXPECT_EQ(fileText(root.path() / fs::path(u8"Kasse \u00dcbergabe \u6536\u94f6 \U0001f4b6.exe")), kInstaller);
  EXPECT_EQ(fileText(root.path() / fs::path(u8"Bel\u00e9ge") / fs::path(u8"\u00e9t\u00e9.txt")), "x");
}

TEST(ArchiveUnpack, EntriesThatWouldLandOutsideTheFolderAreRefused) {
  struct Case {
    const char* what;
    std::vector<Member> members;
  };
  const Case cases[] = {
      {"a parent path", {{"../escaped.deb", "x"}}},
      {"a parent path deeper down", {{"a/../../escaped.deb", "x"}}},
      {"an absolute path", {{"/tmp/palumeno-escaped.deb", "x"}}},
#ifdef _WIN32
      {"a path that names a drive", {{"C:escaped.deb", "x"}}},
      {"a path from a drive's root", {{"C:/escaped.deb", "x"}}},
      {"a path from the root of the folder's drive", {{"\\escaped.deb", "x"}}},
#endif
      {"a link to an absolute path", {{"up", "", Member::Symlink, "/tmp"}}},
      {"a link upwards", {{"up", "", Member::Symlink, "../.."}}},
  };
  for (const auto& c : cases) {
    TempRoot parent;
    fs::path folder = parent.path() / "work";
    fs::create_directory(folder);
    auto unpacked = unpackArchive(zipOf(c.members), folder);
    ASSERT_FALSE(unpacked) << c.what;
    EXPECT_FALSE(unpacked.error().empty()) << c.what;
    EXPECT_FALSE(fs::exists(parent.path() / "escaped.deb")) << c.what;
    EXPECT_FALSE(fs::exists("/tmp/palumeno-escaped.deb")) << c.what;
  }
}

#ifndef _WIN32
TEST(ArchiveUnpack, NothingIsWrittenThroughALinkAlreadyUnpacked) {
  TempRoot parent;
  fs::path folder = parent.path() / "work";
  fs::create_directory(folder);
  fs::create_directory(parent.path() / "outside");
  // The link itself stays inside (it names a sibling folder by a path that stays in bounds once made absolute),
  // but writing through it must still be refused.
  auto unpacked = unpackArchive(zipOf({{"door", "", Member::Symlink, "."}, {"door/../../outside/x.deb", "x"}}), folder);
  EXPECT_FALSE(unpacked);
  EXPECT_FALSE(fs::exists(parent.path() / "outside/x.deb"));
}
#endif

TEST(ArchiveUnpack, DamagedArchivesFailWithTheReadersText) {
  TempRoot root;
  auto zip = zipOf({{"Palumeno.deb", kInstaller}});
  Bytes cut(zip.begin(), zip.begin() + 40);
  auto unpacked = unpackArchive(cut, root.path());
  ASSERT_FALSE(unpacked);
  EXPECT_FALSE(unpacked.error().empty());
}

}  // namespace
}  // namespace palumeno::updater
