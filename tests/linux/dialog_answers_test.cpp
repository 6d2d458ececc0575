// How a dialog's outcome becomes the page's answer: the buttons each set shows, the pressed button's answer,
// the Windows button identifiers and the extended-length path prefix.
#include <gtest/gtest.h>

#include "platform/linux/gtk_dialogs.hpp"
#include "services/dialog/extended_path.hpp"
#include "services/dialog/message_buttons.hpp"
#include "services/dialog/windows/task_dialog_answer.hpp"

namespace palumeno::dialog {
namespace {

using platform::StockButton;

struct SetCase {
  MessageButtons buttons;
  std::vector<std::string> answers;  // for each shown button in order
};

const std::vector<SetCase>& setCases() {
  static const std::vector<SetCase> cases = {
      {{ButtonSet::Ok, {}}, {"Ok"}},
      {{ButtonSet::OkCancel, {}}, {"Ok", "Cancel"}},
      {{ButtonSet::YesNo, {}}, {"Yes", "No"}},
      {{ButtonSet::YesNoCancel, {}}, {"Yes", "No", "Cancel"}},
      {{ButtonSet::OkCustom, {"Print"}}, {"Print"}},
      {{ButtonSet::OkCancelCustom, {"Ok", "Later"}}, {"Ok", "Later"}},
      {{ButtonSet::YesNoCancelCustom, {"Card", "Cash", "Back"}}, {"Card", "Cash", "Back"}},
  };
  return cases;
}

TEST(MessageButtons, ShownButtonsAndTheirAnswers) {
  for (const auto& c : setCases()) {
    auto shown = shownButtons(c.buttons);
    ASSERT_EQ(shown.size(), c.answers.size());
    EXPECT_EQ(labelCount(c.buttons.set), c.buttons.labels.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      // Custom sets show the page's labels, the others the system's own buttons.
      EXPECT_EQ(shown[i].stock.has_value(), c.buttons.labels.empty()) << c.answers[i];
      if (!shown[i].stock) {
        EXPECT_EQ(shown[i].label, c.buttons.labels[i]);
      }
      EXPECT_EQ(answerFor(c.buttons, i), c.answers[i]);
    }
    EXPECT_EQ(answerFor(c.buttons, std::nullopt), "Cancel") << "dismissed";
    EXPECT_EQ(answerFor(c.buttons, shown.size()), "Cancel") << "no such button";
  }
  auto yesNo = shownButtons({ButtonSet::YesNoCancel, {}});
  EXPECT_EQ(yesNo[0].stock, StockButton::Yes);
  EXPECT_EQ(yesNo[1].stock, StockButton::No);
  EXPECT_EQ(yesNo[2].stock, StockButton::Cancel);
}

TEST(MessageButtons, WindowsIdentifiers) {
  const MessageButtons ok{ButtonSet::Ok, {}};
  const MessageButtons one{ButtonSet::OkCustom, {"Print"}};
  const MessageButtons two{ButtonSet::OkCancelCustom, {"Print", "Skip"}};
  const MessageButtons three{ButtonSet::YesNoCancelCustom, {"Card", "Cash", "Back"}};
  struct Case {
    const MessageButtons& buttons;
    int id;
    const char* answer;
  };
  const Case cases[] = {
      {ok, 1, "Ok"},         {ok, 2, "Cancel"},     {ok, 6, "Yes"},          {ok, 7, "No"},
      {ok, 1000, "Cancel"},  {ok, 0, "Cancel"},     {ok, -1, "Cancel"},      {ok, 3, "Cancel"},
      {one, 1000, "Print"},  {one, 1001, "Cancel"}, {one, 2, "Cancel"},      {two, 1000, "Print"},
      {two, 1001, "Skip"},   {two, 1004, "Cancel"}, {two, 1, "Ok"},          {three, 1004, "Card"},
      {three, 1008, "Cash"}, {three, 1001, "Back"}, {three, 1000, "Cancel"}, {three, 1002, "Cancel"},
  };
  for (const auto& c : cases) EXPECT_EQ(answerForWindowsButton(c.buttons, c.id), c.answer) << c.id;
}

TEST(ExtendedPath, PrefixRemovedOnlyFromPlainDrivePaths) {
  const std::string longName(253, 'a');  // 260 units with the prefix
  const std::string tooLongName(256, 'a');
  // 4 + 3 + 250 + 1 + 2 = 260 units, then 261.
  const std::string at260 = R"(\\?\C:\)" + std::string(250, 'b') + R"(\cd)";
  const std::string at261 = R"(\\?\C:\)" + std::string(250, 'b') + R"(\cde)";
  // "é" is one UTF-16 unit in two bytes; "😀" two units in four bytes: 259 units, then 261.
  const std::string wide = R"(\\?\C:\)" + [] {
    std::string s;
    for (int i = 0; i < 126; ++i) s += "😀";
    return s;
  }();
  const std::string tooWide = wide + "😀";
  const std::pair<std::string, std::string> cases[] = {
      {R"(\\?\C:\Users\till\receipt.pdf)", R"(C:\Users\till\receipt.pdf)"},
      {R"(\\?\d:\x)", R"(d:\x)"},
      {R"(\\?\C:\)", R"(C:\)"},
      {R"(\\?\C:\caf)"
       "é"
       R"(\n)",
       R"(C:\caf)"
       "é"
       R"(\n)"},
      {R"(\\?\C:\)" + longName, R"(C:\)" + longName},
      {at260, at260.substr(4)},
      {wide, wide.substr(4)},
      {R"(\\?\C:\a\con.txt.bak)", R"(C:\a\con.txt.bak)"},
      {R"(\\?\C:\COM0)", R"(C:\COM0)"},
      {R"(\\?\C:\COM10)", R"(C:\COM10)"},
      {R"(\\?\C:\a.con)", R"(C:\a.con)"},
      // kept as they are
      {R"(\\?\C:\)" + tooLongName, R"(\\?\C:\)" + tooLongName},
      {at261, at261},
      {tooWide, tooWide},
      {R"(\\?\C:\a\)", R"(\\?\C:\a\)"},
      {R"(\\?\C:\a\\b)", R"(\\?\C:\a\\b)"},
      {R"(\\?\C:\a\.\b)", R"(\\?\C:\a\.\b)"},
      {R"(\\?\C:\a\..\b)", R"(\\?\C:\a\..\b)"},
      {R"(\\?\C:\name.)", R"(\\?\C:\name.)"},
      {R"(\\?\C:\name )", R"(\\?\C:\name )"},
      {R"(\\?\C:\a"b)", R"(\\?\C:\a"b)"},
      {R"(\\?\C:\a*b)", R"(\\?\C:\a*b)"},
      {R"(\\?\C:\a/b)", R"(\\?\C:\a/b)"},
      {R"(\\?\C:\a:b)", R"(\\?\C:\a:b)"},
      {R"(\\?\C:\a<b)", R"(\\?\C:\a<b)"},
      {R"(\\?\C:\a>b)", R"(\\?\C:\a>b)"},
      {R"(\\?\C:\a?b)", R"(\\?\C:\a?b)"},
      {R"(\\?\C:\a|b)", R"(\\?\C:\a|b)"},
      {"\\\\?\\C:\\a\tb", "\\\\?\\C:\\a\tb"},
      {"\\\\?\\C:\\a\x7f"
       "b",
       "\\\\?\\C:\\a\x7f"
       "b"},
      {"\\\\?\\C:\\a\xc2\x85"
       "b",
       "\\\\?\\C:\\a\xc2\x85"
       "b"},
      {R"(\\?\C:\CON)", R"(\\?\C:\CON)"},
      {R"(\\?\C:\dir\nul.txt)", R"(\\?\C:\dir\nul.txt)"},
      {R"(\\?\C:\Aux .log)", R"(\\?\C:\Aux .log)"},
      {R"(\\?\C:\prn..txt)", R"(\\?\C:\prn..txt)"},
      {R"(\\?\C:\com1)", R"(\\?\C:\com1)"},
      {R"(\\?\C:\LPT9.doc)", R"(\\?\C:\LPT9.doc)"},
      {R"(\\?\UNC\server\share\a)", R"(\\?\UNC\server\share\a)"},
      {R"(\\?\1:\a)", R"(\\?\1:\a)"},
      {R"(\\?\C:a)", R"(\\?\C:a)"},
      {R"(\\?\C:)", R"(\\?\C:)"},
      {R"(C:\plain)", R"(C:\plain)"},
      {"/home/till/receipt.pdf", "/home/till/receipt.pdf"},
      {"", ""},
  };
  for (const auto& [path, answer] : cases) EXPECT_EQ(withoutExtendedPrefix(path), answer) << path;
}

TEST(GtkFileTypes, ExtensionPatternsIgnoreCase) {
  using platform::linuxos::extensionPattern;
  EXPECT_EQ(extensionPattern("png"), "*.[pP][nN][gG]");
  EXPECT_EQ(extensionPattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(extensionPattern("mp3"), "*.[mM][pP]3");
  EXPECT_EQ(extensionPattern("a*[?]"), "*.[aA][*][[][?][]]");
}

}  // namespace
}  // namespace palumeno::dialog
