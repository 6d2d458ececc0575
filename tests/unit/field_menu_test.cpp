// The till's field menu: what a document's request is read as, which items can act on the field, and the edits
// the host makes of the cashier's choice, against a channel that records what it sends.
#include "platform/engine/field_menus.hpp"

#include <gtest/gtest.h>

#include "recording_channel.hpp"

namespace palumeno::platform::engine {
namespace {

TEST(FieldMenuReport, IsReadAsOutsideInput) {
  struct Case {
    const char* report;
    bool read;
    FieldState expected;
  };
  const Case kCases[] = {
      {R"({"fieldMenu": {"writable": true, "selection": true, "secret": false, "empty": false, "pointer": false,
           "x": 120.6, "y": -4}})",
       true,
       {.writable = true,
        .selection = true,
        .secret = false,
        .empty = false,
        .pointer = false,
        .screenX = 120,
        .screenY = -4}},
      // What is left out or of the wrong type is taken at its most careful.
      {R"({"fieldMenu": {}})", true, {}},
      {R"({"fieldMenu": {"writable": 1, "selection": "yes", "secret": null, "empty": [], "x": "10", "y": {}}})",
       true,
       {}},
      // Coordinates no screen has are held to the edge of any.
      {R"({"fieldMenu": {"x": 1e300, "y": -1e300}})", true, {.screenX = 65536, .screenY = -65536}},
      {R"({"fieldMenu": []})", false, {}},
      {R"({"fieldMenu": "open"})", false, {}},
      {R"({"drag": {}})", false, {}},
      {R"([{"fieldMenu": {}}])", false, {}},
      {R"("fieldMenu")", false, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.report);
    auto field = readFieldMenuReport(nlohmann::json::parse(c.report));
    ASSERT_EQ(field.has_value(), c.read);
    if (!field) continue;
    EXPECT_EQ(field->writable, c.expected.writable);
    EXPECT_EQ(field->selection, c.expected.selection);
    EXPECT_EQ(field->secret, c.expected.secret);
    EXPECT_EQ(field->empty, c.expected.empty);
    EXPECT_EQ(field->pointer, c.expected.pointer);
    EXPECT_EQ(field->screenX, c.expected.screenX);
    EXPECT_EQ(field->screenY, c.expected.screenY);
  }
}

TEST(FieldMenu, AnItemIsGreyedWhereItCannotAct) {
  const FieldState text{.writable = true, .selection = true, .secret = false, .empty = false};
  const FieldState readOnly{.writable = false, .selection = true, .secret = false, .empty = false};
  const FieldState nothingSelected{.writable = true, .selection = false, .secret = false, .empty = false};
  const FieldState password{.writable = true, .selection = true, .secret = true, .empty = false};
  const FieldState blank{.writable = true, .selection = false, .secret = false, .empty = true};
  struct Case {
    const char* what;
    FieldState field;
    bool clipboard;
    bool cut, copy, paste, selectAll;
  };
  const Case kCases[] = {
      {"selected text", text, true, true, true, true, true},
      {"an empty clipboard", text, false, true, true, false, true},
      {"a read-only field", readOnly, true, false, true, false, true},
      {"no selection", nothingSelected, true, false, false, true, true},
      {"a password", password, true, false, false, true, true},
      {"an empty field", blank, true, false, false, true, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fieldActionAvailable(FieldAction::Cut, c.field, c.clipboard), c.cut);
    EXPECT_EQ(fieldActionAvailable(FieldAction::Copy, c.field, c.clipboard), c.copy);
    EXPECT_EQ(fieldActionAvailable(FieldAction::Paste, c.field, c.clipboard), c.paste);
    EXPECT_EQ(fieldActionAvailable(FieldAction::SelectAll, c.field, c.clipboard), c.selectAll);
  }
}

TEST(FieldMenu, HoldsTheFourItemsInTheTillsLanguage) {
  std::vector<std::string> labels;
  for (const auto& item : kFieldMenu) labels.emplace_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Taglia", "Copia", "Incolla", "Seleziona tutto"}));
}

class FieldMenusTest : public ::testing::Test {
 protected:
  FieldMenusTest() { page_.sessionId = "page"; }
  FieldMenus::Show recordShows() {
    return [this](const FieldState&, std::function<void(std::optional<FieldAction>)> chosen) {
      pending_.push_back(std::move(chosen));
    };
  }
  RecordingChannel channel_;
  PageTarget page_;
  std::vector<std::function<void(std::optional<FieldAction>)>> pending_;
};

TEST_F(FieldMenusTest, TheChosenItemIsTheEnginesEditInTheFocusedField) {
  FieldMenus menus(channel_, page_, recordShows());
  for (const auto& item : kFieldMenu) {
    SCOPED_TRACE(item.label);
    channel_.sent.clear();
    pending_.clear();
    menus.onRequest({});
    ASSERT_EQ(pending_.size(), 1u);
    pending_[0](item.action);
    ASSERT_EQ(channel_.sent.size(), 2u);
    EXPECT_EQ(channel_.sent[0].method, "Input.dispatchKeyEvent");
    EXPECT_EQ(channel_.sent[0].sessionId, "page");
    EXPECT_EQ(channel_.sent[0].params["commands"], nlohmann::json::array({item.editCommand}));
    EXPECT_EQ(channel_.sent[1].params["type"], "keyUp");
  }
}

TEST_F(FieldMenusTest, OneMenuAtATimeAndAClosedOneDoesNothing) {
  FieldMenus menus(channel_, page_, recordShows());
  // A page that floods the requests while a menu is open gets that one menu.
  for (int i = 0; i < 10000; ++i) menus.onRequest({});
  ASSERT_EQ(pending_.size(), 1u);
  pending_[0](std::nullopt);
  EXPECT_TRUE(channel_.sent.empty());
  menus.onRequest({});
  EXPECT_EQ(pending_.size(), 2u);
}

TEST_F(FieldMenusTest, AMenuThatOutlivesTheWindowDoesNothing) {
  auto menus = std::make_unique<FieldMenus>(channel_, page_, recordShows());
  menus->onRequest({});
  menus.reset();
  ASSERT_EQ(pending_.size(), 1u);
  pending_[0](FieldAction::Paste);
  EXPECT_TRUE(channel_.sent.empty());
}

}  // namespace
}  // namespace palumeno::platform::engine
