/*
 * These tests cover the parts of the Windows dialogs that are plain computation: message text
 * turned into link markup, buttons turned into identifiers and back, and the file types and start
 * folder of the file dialogs. For buttons the path is a round trip, from the shown buttons to
 * their identifiers and from the pressed identifier to a place in the list, which is then turned
 * into the page's answer.
 */
#include "platform/windows/task_dialog_content.hpp"

#include <gtest/gtest.h>

#include "platform/windows/item_dialog_setup.hpp"
#include "services/dialog/message_buttons.hpp"
#include "services/dialog/windows/task_dialog_answer.hpp"

namespace palumeno::platform::windowsos {
namespace {

const std::string kZeroWidthSpace = "\u200B";

TEST(TaskDialogContent, AddressesBecomeLinksAndNothingElseDoes) {
  struct Case {
    std::string text;
    std::string content;
  };
  // A full stop or closing bracket after an address stays outside the link. Markup already in the
  // text must not work as a link, so a zero-width space follows each "<" and breaks the tag
  // without a visible change.
  const Case kCases[] = {
      {"no link here", "no link here"},
      {"Download it from https://example.com/get?a=1&b=2.\n\nThanks",
       "Download it from <a href=\"https://example.com/get?a=1&b=2\">https://example.com/get?a=1&b=2</a>.\n\nThanks"},
      {"http://a.test and https://b.test/x)",
       "<a href=\"http://a.test\">http://a.test</a> and <a href=\"https://b.test/x\">https://b.test/x</a>)"},
      {"<a href=\"file:///c:/x\">x</a>",
       "<" + kZeroWidthSpace + "a href=\"file:///c:/x\">x<" + kZeroWidthSpace + "/a>"},
      {"ftp://x.test", "ftp://x.test"},
      {"", ""},
  };
  for (const auto& [text, content] : kCases) EXPECT_EQ(linkedTaskDialogContent(text), content) << text;
}

// For every message set and every identifier its dialog can answer with (its buttons', and IDCANCEL when it is
// dismissed or cannot be shown), the place found here answers the page exactly as the identifier itself would.
TEST(TaskDialogButtons, AnswerAsTheIdentifiersDo) {
  using dialog::ButtonSet;
  const ButtonSet kSets[] = {ButtonSet::Ok,
                             ButtonSet::OkCancel,
                             ButtonSet::YesNo,
                             ButtonSet::YesNoCancel,
                             ButtonSet::OkCustom,
                             ButtonSet::OkCancelCustom,
                             ButtonSet::YesNoCancelCustom};
  constexpr int kDismissed = 2;
  for (ButtonSet set : kSets) {
    dialog::MessageButtons buttons{set, {"First", "Second", "Third"}};
    // Three labels are supplied for every set and cut to the number the set takes, so the same
    // line serves sets with and without custom labels.
    buttons.labels.resize(dialog::labelCount(set));
    auto shown = dialog::shownButtons(buttons);
    auto ids = taskDialogButtonIds(shown);
    EXPECT_EQ(ids, dialog::windowsButtonIdentifiers(set));
    auto answers = ids;
    // In a set without a Cancel button this identifier belongs to no button, which tests the
    // answer to a dismissed dialog. Where Cancel is present, it is merely tried twice.
    answers.push_back(kDismissed);
    for (int id : answers)
      EXPECT_EQ(dialog::answerFor(buttons, pressedButton(ids, id)), dialog::answerForWindowsButton(buttons, id))
          << static_cast<int>(set) << " " << id;
  }
}

TEST(TaskDialogButtons, OtherButtonListsKeepTheirPlaces) {
  std::vector<DialogButton> mixed{{StockButton::Ok, ""}, {std::nullopt, "Later"}, {StockButton::Cancel, ""}};
  // Stock buttons keep the system's identifiers, 1 for OK and 2 for Cancel. A custom one gets 1100
  // plus its place in the whole list, so "Later" at place 1 is 1101 although it is the first
  // custom button.
  EXPECT_EQ(taskDialogButtonIds(mixed), (std::vector<int>{1, 1101, 2}));
  std::vector<DialogButton> four(4, DialogButton{std::nullopt, "x"});
  EXPECT_EQ(taskDialogButtonIds(four), (std::vector<int>{1100, 1101, 1102, 1103}));
  // The way back gives the place in the list, not the identifier; an identifier outside the list
  // gives nullopt.
  EXPECT_EQ(pressedButton({1, 1101, 2}, 1101), std::optional<std::size_t>(1));
  EXPECT_EQ(pressedButton({1, 1101, 2}, 7), std::nullopt);
}

TEST(ItemDialogSetup, FileTypesAsTheSystemTakesThem) {
  EXPECT_EQ(fileTypeRows({}).size(), 1u);
  EXPECT_EQ(fileTypeRows({}).front().name, "All Files");
  EXPECT_EQ(fileTypeRows({}).front().pattern, "*.*");
  // A type without extensions keeps its row with an empty pattern, so the rows still line up with
  // the given types.
  auto rows = fileTypeRows({{"Images", {"png", "jpg"}}, {"Nothing", {}}, {"Receipts", {"pdf"}}});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Images");
  EXPECT_EQ(rows[0].pattern, "*.png;*.jpg");
  EXPECT_EQ(rows[1].pattern, "");
  EXPECT_EQ(rows[2].pattern, "*.pdf");
}

TEST(ItemDialogSetup, StartFolderLosesOnlyAnExtendedPrefix) {
  // Only the full four-character prefix is removed. A network path also starts with two
  // backslashes but stays whole, and so does the prefix without its last backslash.
  EXPECT_EQ(startFolderText(R"(\\?\C:\Tills\Shop)"), R"(C:\Tills\Shop)");
  EXPECT_EQ(startFolderText(R"(C:\Tills)"), R"(C:\Tills)");
  EXPECT_EQ(startFolderText(R"(\\server\share)"), R"(\\server\share)");
  EXPECT_EQ(startFolderText(R"(\\?)"), R"(\\?)");
}

}  // namespace
}  // namespace palumeno::platform::windowsos
