// The till's field menu as the system shows it: its lines read back from the real popup menu, greyed where they
// cannot act, at the pointer or at the field, and the item the keyboard takes.
#include "platform/windows/field_menu_popup.hpp"

#include <gtest/gtest.h>

#include "menu_driver.hpp"
#include "platform/windows/windows_event_loop.hpp"

namespace palumeno::platform::windowsos {
namespace {

using engine::FieldAction;
using engine::FieldState;
using palumeno::testing::MenuDriver;
using palumeno::testing::setClipboardText;

const std::wstring kLabels[] = {L"Taglia", L"Copia", L"Incolla", L"Seleziona tutto"};

FieldState field(bool writable, bool selection, bool secret, bool empty) {
  return FieldState{.writable = writable,
                    .selection = selection,
                    .secret = secret,
                    .empty = empty,
                    .pointer = false,
                    .screenX = 40,
                    .screenY = 30};
}

class FieldMenuPopupTest : public ::testing::Test {
 protected:
  FieldMenuPopupTest() {
    owner = CreateWindowExW(0, L"STATIC", L"till", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                            nullptr, nullptr);
  }
  ~FieldMenuPopupTest() override {
    setClipboardText(false);
    if (IsWindow(owner)) DestroyWindow(owner);
  }
  // Shows the menu for the field; the driver has answered it once this returns.
  std::optional<FieldAction> track(const FieldState& shown) {
    const std::size_t before = driver.shown().size();
    auto taken = trackFieldMenu(owner, shown);
    EXPECT_EQ(driver.shown().size(), before + 1) << "one menu shows";
    return taken;
  }

  WindowsEventLoop loop;
  MenuDriver driver{loop};
  HWND owner = nullptr;
};

TEST_F(FieldMenuPopupTest, EachLineIsGreyedWhereItCannotActOnTheField) {
  const struct {
    const char* what;
    FieldState field;
    bool clipboardText;
    std::vector<bool> grayed;  // in the table's order
  } cases[] = {
      {"text selected in a writable field", field(true, true, false, false), true, {false, false, false, false}},
      {"nothing selected", field(true, false, false, false), true, {true, true, false, false}},
      {"an empty field, an empty clipboard", field(true, false, false, true), false, {true, true, true, true}},
      {"text selected in a read-only field", field(false, true, false, false), true, {true, false, true, false}},
      {"text selected in a password field", field(true, true, true, false), true, {true, true, false, false}},
      {"a writable field, an empty clipboard", field(true, true, false, false), false, {false, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setClipboardText(c.clipboardText);
    EXPECT_EQ(track(c.field), std::nullopt);  // closed with Escape: nothing taken
    const auto& shown = driver.shown().back();
    ASSERT_EQ(shown.lines.size(), std::size(kLabels));
    for (std::size_t i = 0; i < shown.lines.size(); ++i) {
      EXPECT_EQ(shown.lines[i].label, kLabels[i]) << i;
      EXPECT_EQ(shown.lines[i].grayed, c.grayed[i]) << i;
    }
  }
}

TEST_F(FieldMenuPopupTest, TheLineTakenIsItsItemAndAGreyLineTakesNothing) {
  setClipboardText(true);
  const FieldAction actions[] = {FieldAction::Cut, FieldAction::Copy, FieldAction::Paste, FieldAction::SelectAll};
  for (std::size_t line = 0; line < std::size(actions); ++line) {
    driver.then(MenuDriver::pick(line));
    EXPECT_EQ(track(field(true, true, false, false)), actions[line]) << line;
  }
  // In a password field Cut and Copy are grey: Return on them takes nothing.
  for (std::size_t line : {0u, 1u}) {
    driver.then(MenuDriver::pick(line));
    EXPECT_EQ(track(field(true, true, true, false)), std::nullopt) << line;
  }
}

TEST_F(FieldMenuPopupTest, ItShowsAtThePointerForAClickAndAtTheFieldForTheMenuKey) {
  ASSERT_TRUE(SetCursorPos(150, 120));
  POINT cursor{};
  GetCursorPos(&cursor);
  FieldState clicked = field(true, true, false, false);
  clicked.pointer = true;  // the document's place is not the pointer's
  track(clicked);
  EXPECT_EQ(driver.shown().back().at.x, cursor.x);
  EXPECT_EQ(driver.shown().back().at.y, cursor.y);
  FieldState keyed = field(true, true, false, false);
  keyed.screenX = 70;
  keyed.screenY = 50;
  track(keyed);
  EXPECT_EQ(driver.shown().back().at.x, 70);
  EXPECT_EQ(driver.shown().back().at.y, 50);
}

TEST_F(FieldMenuPopupTest, AnOwnerThatGoesClosesTheMenuAndNoneShowsWithoutOne) {
  driver.then([this](HWND) { DestroyWindow(owner); });
  EXPECT_EQ(track(field(true, true, false, false)), std::nullopt);
  EXPECT_FALSE(IsWindow(owner));
  const std::size_t shown = driver.shown().size();
  EXPECT_EQ(trackFieldMenu(owner, field(true, true, false, false)), std::nullopt);
  EXPECT_EQ(driver.shown().size(), shown);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
