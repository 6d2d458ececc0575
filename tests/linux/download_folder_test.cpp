#include "platform/linux/download_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "temp_folder.hpp"

namespace palumeno::platform::linuxos {
namespace {

namespace fs = std::filesystem;

TEST(DownloadFolder, ReadsTheDesktopsNameForIt) {
  struct Case {
    const char* text;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", fs::path("/home/till/Downloads")},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n",
       fs::path("/home/till/Téléchargements")},
      {"XDG_DOWNLOAD_DIR=\"/srv/saved/\"\n", fs::path("/srv/saved/")},
      {"XDG_DOWNLOAD_DIR=\"$HOME\"\n", fs::path("/home/till")},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\\\"b\"\n", fs::path("/home/till/a\"b")},
      {"XDG_DOWNLOAD_DIR=\"/a\"\nXDG_DOWNLOAD_DIR=\"/b\"\n", fs::path("/b")},
      {"XDG_DOWNLOAD_DIR=\"relative/path\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOMEWARD/x\"\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/unterminated\n", std::nullopt},
      {"XDG_DOWNLOAD_DIR=$HOME/unquoted\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(downloadFolderFromUserDirs(c.text, "/home/till"), c.folder);
  }
}

TEST(DownloadFolder, MakesASuggestedNameSafe) {
  struct Case {
    std::string suggested;
    std::string name;
  };
  const Case cases[] = {
      {"receipt.pdf", "receipt.pdf"},
      {"../../.bashrc", "_.._.bashrc"},
      {"..", "download"},
      {".hidden", "hidden"},
      {"a/b\\c", "a_b_c"},
      {std::string("tab\there\nnul\0x", 14), "tabherenulx"},
      {"", "download"},
      {"  spaced  ", "spaced"},
      {std::string(300, 'x') + ".pdf", std::string(196, 'x') + ".pdf"},
      // Cut on a character's start: 199 bytes of 'x' and then a two-byte character.
      {std::string(199, 'x') + "\xc3\xa9" + "tail", std::string(199, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(safeFileName(c.suggested), c.name);
  }
}

TEST(DownloadFolder, NumbersNamesBeforeTheirExtension) {
  EXPECT_EQ(numberedName("receipt.pdf", 0), "receipt.pdf");
  EXPECT_EQ(numberedName("receipt.pdf", 1), "receipt (1).pdf");
  EXPECT_EQ(numberedName("archive.tar.gz", 2), "archive.tar (2).gz");
  EXPECT_EQ(numberedName("README", 3), "README (3)");
}

std::string read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DownloadFolder, PlacesAFileWithoutReplacingOne) {
  testing::TempFolder root;
  fs::create_directories(root.path() / "staging");
  fs::create_directories(root.path() / "saved");
  std::ofstream(root.path() / "saved" / "receipt.pdf") << "older";
  for (int i = 0; i < 2; ++i) {
    fs::path staged = root.path() / "staging" / ("guid" + std::to_string(i));
    std::ofstream(staged) << "sale " << i;
    std::string why;
    auto placed = placeWithoutReplacing(staged, root.path() / "saved", "receipt.pdf", why);
    ASSERT_TRUE(placed) << why;
    EXPECT_EQ(*placed, root.path() / "saved" / ("receipt (" + std::to_string(i + 1) + ").pdf"));
    EXPECT_FALSE(fs::exists(staged));
  }
  EXPECT_EQ(read(root.path() / "saved" / "receipt.pdf"), "older");
  EXPECT_EQ(read(root.path() / "saved" / "receipt (2).pdf"), "sale 1");
}

TEST(DownloadFolder, AFileThatCannotBePlacedIsRemoved) {
  testing::TempFolder root;
  fs::path staged = root.path() / "guid";
  std::ofstream(staged) << "sale";
  std::string why;
  EXPECT_FALSE(placeWithoutReplacing(staged, root.path() / "missing", "receipt.pdf", why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(fs::exists(staged));
}

}  // namespace
}  // namespace palumeno::platform::linuxos
